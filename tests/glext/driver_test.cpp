// Entries against the real headless GL driver: what it has binds once and
// takes effect; what it lacks answers zero and is looked up again on every
// call; the WGL entries, which no lookup here can find, stay unbound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glext/extensions.h"
#include "platform/proc_address.h"
#include "tests/glext/entry_named.h"
#include "tests/support/gl_context.h"

namespace {

// Every lookup the stubs make, passed on to the real one.
std::vector<std::string> lookups;
// Records the name, then asks the real lookup, so tests see every lookup without changing what is
// found.
void* recordingLookup(const char* name) {
  lookups.push_back(name);
  return lookupProcAddress(name);
}

class RealLookup : public testing::Test {
 protected:
  // Installs recordingLookup; TearDown restores lookupProcAddress itself rather than a saved
  // value.
  void SetUp() override {
    openTestGlContext();
    lookups.clear();
    procAddressLookup = recordingLookup;
  }
  void TearDown() override { procAddressLookup = lookupProcAddress; }
};

// GL_EXTENSIONS is one space-separated string; padding both it and the name with spaces matches
// whole names only, so a name that is a prefix of a listed one does not count.
bool driverLists(const std::string& extension) {
  const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return (" " + all + " ").find(" " + extension + " ") != std::string::npos;
}

TEST_F(RealLookup, BlendColorBindsOnceAndSetsTheBlendColor) {
  // The premise: the driver has the extension, so the entry can bind.
  ASSERT_TRUE(driverLists("GL_EXT_blend_color"));
  glext::glBlendColorEXT(0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_TRUE(entryNamed("glBlendColorEXT")->isBound());
  GLfloat color[4] = {};
  glGetFloatv(GL_BLEND_COLOR, color);
  // 0.25, 0.5, 0.75 and 1 are exact in float, so exact comparison holds after the round trip.
  EXPECT_EQ(color[0], 0.25f);
  EXPECT_EQ(color[1], 0.5f);
  EXPECT_EQ(color[2], 0.75f);
  EXPECT_EQ(color[3], 1.0f);

  glext::glBlendColorEXT(1.0f, 0.0f, 0.125f, 0.5f);
  glGetFloatv(GL_BLEND_COLOR, color);
  EXPECT_EQ(color[0], 1.0f);
  EXPECT_EQ(color[2], 0.125f);
  // The second call went straight to the bound function, so only the first call's lookup is
  // recorded.
  EXPECT_EQ(lookups, std::vector<std::string>{"glBlendColorEXT"});
}

// Entries of extensions Mesa's software renderer does not list, each called
// with a valid-looking argument; true when the call answered zero.
struct MissingEntry {
  const char* name;
  const char* extension;
  // A captureless lambda, converted to a plain function pointer; it calls its entry once with
  // argument 1 where there is one.
  bool (*callAnswersZero)();
};

const MissingEntry kMissingEntries[] = {
    {"glIsFenceNV", "GL_NV_fence", [] { return glext::glIsFenceNV(1) == GL_FALSE; }},
    {"glTestFenceNV", "GL_NV_fence", [] { return glext::glTestFenceNV(1) == GL_FALSE; }},
    {"glIsAsyncMarkerSGIX", "GL_SGIX_async",
     [] { return glext::glIsAsyncMarkerSGIX(1) == GL_FALSE; }},
    {"glGetInstrumentsSGIX", "GL_SGIX_instruments",
     [] { return glext::glGetInstrumentsSGIX() == 0; }},
};

TEST_F(RealLookup, EntriesOfExtensionsTheDriverLacksAnswerZeroAndLookAgain) {
  for (const MissingEntry& entry : kMissingEntries) {
    SCOPED_TRACE(entry.name);
    // Guards the premise, since an extension the driver listed could let the entry bind.
    ASSERT_FALSE(driverLists(entry.extension));
    lookups.clear();
    EXPECT_TRUE(entry.callAnswersZero());
    EXPECT_TRUE(entry.callAnswersZero());
    // Two calls make two lookups, because a failed lookup is not kept.
    EXPECT_EQ(lookups, (std::vector<std::string>{entry.name, entry.name}));
    EXPECT_FALSE(entryNamed(entry.name)->isBound());
  }
}

TEST_F(RealLookup, MadeUpNameIsNullThoughTheLoaderHandsOutAnAddress) {
  // SDL's loader gives an address even for this name, so a non-null answer from it alone does not
  // show that an entry exists.
  ASSERT_NE(SDL_GL_GetProcAddress("glMadeUpNameEXT"), nullptr);
  EXPECT_EQ(lookupProcAddress("glMadeUpNameEXT"), nullptr);
}

TEST(ExtensionDriver, ActiveTextureBindsAndSelectsTheUnit) {
  openTestGlContext();
  glext::glActiveTextureARB(GL_TEXTURE2);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  // Unit 0 is made active again before the expectations, so a failure still leaves the context on
  // unit 0.
  glext::glActiveTextureARB(GL_TEXTURE0);
  EXPECT_EQ(unit, GL_TEXTURE2);
  EXPECT_TRUE(entryNamed("glActiveTextureARB")->isBound());
}

TEST(ExtensionDriver, DoubleTexCoordsReachTheDriver) {
  openTestGlContext();
  glext::glMultiTexCoord2dARB(GL_TEXTURE0, 0.25, -0.75);
  GLdouble coords[4] = {};
  // Reads the current texture coordinates of the active unit, which is unit 0, the one just set.
  glGetDoublev(GL_CURRENT_TEXTURE_COORDS, coords);
  EXPECT_EQ(coords[0], 0.25);
  EXPECT_EQ(coords[1], -0.75);
}

TEST(ExtensionDriver, WglEntriesStayUnboundAndAnswerZero) {
  openTestGlContext();
  // The real lookup finds a GL entry but not a WGL one; the loop below calls twice to show that
  // the WGL entries stay unbound after a second try.
  EXPECT_NE(lookupProcAddress("glBlendColorEXT"), nullptr);
  EXPECT_EQ(lookupProcAddress("wglSwapIntervalEXT"), nullptr);
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(glext::wglGetExtensionsStringARB(nullptr), nullptr);
    EXPECT_EQ(glext::wglGetSwapIntervalEXT(), 0);
    EXPECT_EQ(glext::wglSwapIntervalEXT(1), 0);
    EXPECT_EQ(glext::wglCreateDisplayColorTableEXT(1), GL_FALSE);
    glext::wglDeleteBufferRegionARB(nullptr);
  }
  // Walks the whole entry table, so WGL entries not called above are checked too.
  for (const auto& entry : glext::kExtensionEntryPoints) {
    if (entry.family == glext::ExtensionFamily::kWglArb ||
        entry.family == glext::ExtensionFamily::kWglExt) {
      EXPECT_FALSE(entry.isBound()) << entry.name;
    }
  }
}

}  // namespace
