// Binding of single entries through a stand-in lookup: retrying while the
// lookup fails, binding on the first success, and forwarding arguments and
// results unchanged. Each test uses entries of its own, since binding lasts.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "glext/extensions.h"
#include "platform/proc_address.h"

namespace {

// Maps a name to the address the fake lookup returns; a name not in the map gives null, like a
// driver lacking the entry.
std::map<std::string, void*> driver;  // what the stand-in lookup finds
// Every name asked for, in order, so tests can count lookups.
std::vector<std::string> lookups;

// Stands in for the real lookup while a LazyBinding test runs; it records the name, then answers
// from driver.
void* fakeLookup(const char* name) {
  lookups.push_back(name);
  const auto found = driver.find(name);
  return found == driver.end() ? nullptr : found->second;
}

template <typename Function>
void provide(const char* name, Function function) {
  // Copies the function pointer's bytes into a void*, since C++ has no standard conversion from a
  // function pointer to void*.
  void* address;
  std::memcpy(&address, &function, sizeof address);
  driver[name] = address;
}

class LazyBinding : public testing::Test {
 protected:
  // Installs the fake lookup and starts each test with an empty driver and no lookups; TearDown
  // puts the saved lookup back for other tests.
  void SetUp() override {
    saved_ = procAddressLookup;
    procAddressLookup = fakeLookup;
    driver.clear();
    lookups.clear();
  }
  void TearDown() override { procAddressLookup = saved_; }

 private:
  ProcAddressLookup saved_ = nullptr;
};

std::vector<GLuint> isTextureCalls;
GLboolean APIENTRY fakeIsTexture(GLuint texture) {
  isTextureCalls.push_back(texture);
  return texture == 5 ? GL_TRUE : GL_FALSE;
}

TEST_F(LazyBinding, MissingEntryAnswersFalseAndLooksAgainUntilFound) {
  // The entry's target before binding; it must still be this after failed lookups.
  const auto stub = glext::glIsTextureEXT;
  EXPECT_EQ(glext::glIsTextureEXT(5), GL_FALSE);
  EXPECT_EQ(glext::glIsTextureEXT(5), GL_FALSE);
  // While the lookup fails, each call looks again: two calls make two lookups.
  EXPECT_EQ(lookups, (std::vector<std::string>{"glIsTextureEXT", "glIsTextureEXT"}));
  EXPECT_EQ(glext::glIsTextureEXT, stub);

  provide("glIsTextureEXT", fakeIsTexture);
  // The first call after provide looks up once more, binds, and already reaches fakeIsTexture.
  EXPECT_EQ(glext::glIsTextureEXT(5), GL_TRUE);
  // Once bound, the entry is the driver function itself, so later calls skip the lookup.
  EXPECT_EQ(glext::glIsTextureEXT, &fakeIsTexture);
  EXPECT_EQ(glext::glIsTextureEXT(6), GL_FALSE);
  EXPECT_EQ(glext::glIsTextureEXT(5), GL_TRUE);
  // Three lookups in all: two failed ones and one success; the calls with 6 and 5 after that
  // looked up nothing.
  EXPECT_EQ(lookups.size(), 3u);
  // The two calls before binding never reached fakeIsTexture; only the three after it show.
  EXPECT_EQ(isTextureCalls, (std::vector<GLuint>{5, 6, 5}));
}

struct TexCoordCall {
  GLenum unit;
  GLdouble s, t;
};
std::vector<TexCoordCall> texCoordCalls;
void APIENTRY fakeMultiTexCoord2d(GLenum unit, GLdouble s, GLdouble t) {
  texCoordCalls.push_back({unit, s, t});
}

TEST_F(LazyBinding, DoubleArgumentsReachTheDriverUnchanged) {
  // An unbound entry with no result does nothing when called.
  glext::glMultiTexCoord2dARB(GL_TEXTURE1, 1.0, 2.0);
  EXPECT_TRUE(texCoordCalls.empty());

  provide("glMultiTexCoord2dARB", fakeMultiTexCoord2d);
  // Values a float could not hold, so any narrowing on the way shows.
  const double tiny = std::numeric_limits<double>::denorm_min();
  glext::glMultiTexCoord2dARB(GL_TEXTURE3, 0.1, -1e300);
  glext::glMultiTexCoord2dARB(GL_TEXTURE2, tiny, 1.0 / 3.0);
  ASSERT_EQ(texCoordCalls.size(), 2u);
  EXPECT_EQ(texCoordCalls[0].unit, GLenum{GL_TEXTURE3});
  // Exact equality is used, because rounding through float would change 0.1 and 1/3, and -1e300
  // and denorm_min lie outside the range of float.
  EXPECT_EQ(texCoordCalls[0].s, 0.1);
  EXPECT_EQ(texCoordCalls[0].t, -1e300);
  EXPECT_EQ(texCoordCalls[1].unit, GLenum{GL_TEXTURE2});
  EXPECT_EQ(texCoordCalls[1].s, tiny);
  EXPECT_EQ(texCoordCalls[1].t, 1.0 / 3.0);
}

GLint APIENTRY fakeGetInstruments() {
  return 42;
}

TEST_F(LazyBinding, EntryWithoutArgumentsAnswersZeroThenTheDriversResult) {
  EXPECT_EQ(glext::glGetInstrumentsSGIX(), 0);
  provide("glGetInstrumentsSGIX", fakeGetInstruments);
  EXPECT_EQ(glext::glGetInstrumentsSGIX(), 42);
  EXPECT_EQ(glext::glGetInstrumentsSGIX(), 42);
  // One failed lookup and one that binds; the second call returning 42 used the bound function.
  EXPECT_EQ(lookups.size(), 2u);
}

// Eleven arguments of mixed types, each with a value of its own.
struct TexImage4DCall {
  GLenum target;
  GLint level;
  GLenum internalFormat;
  GLsizei width, height, depth, size4d;
  GLint border;
  GLenum format, type;
  const void* pixels;
  bool operator==(const TexImage4DCall& o) const {
    return target == o.target && level == o.level && internalFormat == o.internalFormat &&
           width == o.width && height == o.height && depth == o.depth && size4d == o.size4d &&
           border == o.border && format == o.format && type == o.type && pixels == o.pixels;
  }
};
std::vector<TexImage4DCall> texImage4DCalls;
void APIENTRY fakeTexImage4D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                             GLsizei height, GLsizei depth, GLsizei size4d, GLint border,
                             GLenum format, GLenum type, const void* pixels) {
  texImage4DCalls.push_back(
      {target, level, internalFormat, width, height, depth, size4d, border, format, type, pixels});
}

TEST_F(LazyBinding, ArgumentsArriveInTheirOrder) {
  provide("glTexImage4DSGIS", fakeTexImage4D);
  const char pixels[4] = {};
  glext::glTexImage4DSGIS(0x8134, 2, 0x8058, 16, 8, 4, 2, 1, 0x1908, 0x1401, pixels);
  const TexImage4DCall expected{0x8134, 2, 0x8058, 16, 8, 4, 2, 1, 0x1908, 0x1401, pixels};
  ASSERT_EQ(texImage4DCalls.size(), 1u);
  // operator== compares all eleven fields, the pixels pointer included.
  EXPECT_TRUE(texImage4DCalls[0] == expected);
}

const char kWglExtensions[] = "WGL_ARB_pbuffer";
// The handle the fake last received.
glext::wgl::HDC extensionsStringDc = nullptr;
const char* APIENTRY fakeGetExtensionsString(glext::wgl::HDC dc) {
  extensionsStringDc = dc;
  return kWglExtensions;
}

TEST_F(LazyBinding, PointerResultsAreNullWhileMissingThenPassedThrough) {
  auto* dc = reinterpret_cast<glext::wgl::HDC>(&extensionsStringDc);  // any distinct handle
  // A missing entry with a pointer result answers null.
  EXPECT_EQ(glext::wglGetExtensionsStringARB(dc), nullptr);
  provide("wglGetExtensionsStringARB", fakeGetExtensionsString);
  EXPECT_EQ(glext::wglGetExtensionsStringARB(dc), kWglExtensions);
  // The handle reached the driver function unchanged.
  EXPECT_EQ(extensionsStringDc, dc);
}

}  // namespace
