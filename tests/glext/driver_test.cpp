// Entries against the real headless GL driver: what it has binds and takes
// effect; the WGL entries, which no lookup here can find, stay unbound.
#include <gtest/gtest.h>

#include "glext/extensions.h"
#include "platform/proc_address.h"
#include "tests/glext/entry_named.h"
#include "tests/support/gl_context.h"

namespace {

TEST(ExtensionDriver, BlendColorBindsAndSetsTheBlendColor) {
  openTestGlContext();
  ASSERT_EQ(procAddressLookup, &lookupProcAddress);
  glext::glBlendColorEXT(0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_TRUE(entryNamed("glBlendColorEXT")->isBound());
  GLfloat color[4] = {};
  glGetFloatv(GL_BLEND_COLOR, color);
  EXPECT_EQ(color[0], 0.25f);
  EXPECT_EQ(color[1], 0.5f);
  EXPECT_EQ(color[2], 0.75f);
  EXPECT_EQ(color[3], 1.0f);

  glext::glBlendColorEXT(1.0f, 0.0f, 0.125f, 0.5f);
  glGetFloatv(GL_BLEND_COLOR, color);
  EXPECT_EQ(color[0], 1.0f);
  EXPECT_EQ(color[2], 0.125f);
}

TEST(ExtensionDriver, ActiveTextureBindsAndSelectsTheUnit) {
  openTestGlContext();
  glext::glActiveTextureARB(GL_TEXTURE2);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glext::glActiveTextureARB(GL_TEXTURE0);
  EXPECT_EQ(unit, GL_TEXTURE2);
  EXPECT_TRUE(entryNamed("glActiveTextureARB")->isBound());
}

TEST(ExtensionDriver, DoubleTexCoordsReachTheDriver) {
  openTestGlContext();
  glext::glMultiTexCoord2dARB(GL_TEXTURE0, 0.25, -0.75);
  GLdouble coords[4] = {};
  glGetDoublev(GL_CURRENT_TEXTURE_COORDS, coords);
  EXPECT_EQ(coords[0], 0.25);
  EXPECT_EQ(coords[1], -0.75);
}

TEST(ExtensionDriver, WglEntriesStayUnboundAndAnswerZero) {
  openTestGlContext();
  EXPECT_NE(lookupProcAddress("glBlendColorEXT"), nullptr);
  EXPECT_EQ(lookupProcAddress("wglSwapIntervalEXT"), nullptr);
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(glext::wglGetExtensionsStringARB(nullptr), nullptr);
    EXPECT_EQ(glext::wglGetSwapIntervalEXT(), 0);
    EXPECT_EQ(glext::wglSwapIntervalEXT(1), 0);
    EXPECT_EQ(glext::wglCreateDisplayColorTableEXT(1), GL_FALSE);
    glext::wglDeleteBufferRegionARB(nullptr);
  }
  for (const auto& entry : glext::kExtensionEntryPoints) {
    if (entry.family == glext::ExtensionFamily::kWglArb ||
        entry.family == glext::ExtensionFamily::kWglExt) {
      EXPECT_FALSE(entry.isBound()) << entry.name;
    }
  }
}

}  // namespace
