// Tests of texture loading on a real headless GL context: pixels, orientation
// and parameters of the texture, and no GL call when there is no picture.
#include "assets/texture.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gl_context.h"
#include "tools/common/bmp_writer.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// A 24-bit BMP; `pixels` is top row first.
std::string encodeBmp(int width, int height, const std::vector<Rgb>& pixels) {
  // Flattens the pixels into R, G, B bytes in the order given, and encodeBmp24 builds the file
  // from them.
  std::vector<uint8_t> rgb;
  for (const Rgb& pixel : pixels) {
    rgb.insert(rgb.end(), pixel.begin(), pixel.end());
  }
  return encodeBmp24(width, height, rgb);
}

// Reads a parameter of the texture bound to GL_TEXTURE_2D; the 0 start is what the caller sees if
// the query writes nothing.
GLint textureInt(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// Same as textureInt, but for level 0 of the bound texture, the only level the test checks.
GLint levelInt(GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  return value;
}

GLint boundTexture() {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  return bound;
}

TEST(Texture, Loads24BitBmpAsRgbaTextureTopRowFirst) {
  openTestGlContext();
  constexpr int kSize = 256;
  std::vector<Rgb> pixels(kSize * kSize, Rgb{10, 20, 30});
  pixels[0] = {255, 0, 0};                    // top left
  pixels[kSize - 1] = {0, 0, 255};            // top right
  pixels[(kSize - 1) * kSize] = {0, 255, 0};  // bottom left
  const std::string path = writeFile(makeTempDir(), "font.bmp", encodeBmp(kSize, kSize, pixels));
  // Texturing is disabled first, so the check after loading shows that loadTexture itself enables
  // it.
  glDisable(GL_TEXTURE_2D);

  const uint32_t name = loadTexture(path.c_str());
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(boundTexture(), static_cast<GLint>(name));
  EXPECT_EQ(levelInt(GL_TEXTURE_WIDTH), kSize);
  EXPECT_EQ(levelInt(GL_TEXTURE_HEIGHT), kSize);
  EXPECT_EQ(levelInt(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  EXPECT_EQ(textureInt(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(textureInt(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(textureInt(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(textureInt(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

  std::vector<uint8_t> texels(kSize * kSize * 4);
  // Rows come back with no padding, so texel (s, t) sits at byte (t * kSize + s) * 4; for example,
  // (255, 0) starts at byte 1020.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  const auto rgbAt = [&](int s, int t) {
    const uint8_t* texel = &texels[(t * kSize + s) * 4];
    return Rgb{texel[0], texel[1], texel[2]};
  };
  // t = 0 is the first row GL stores, so the BMP's top row must land there.
  EXPECT_EQ(rgbAt(0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(kSize - 1, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(rgbAt(0, kSize - 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(100, 100), (Rgb{10, 20, 30}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Another texture is bound and texturing is disabled beforehand, so the checks show that a failed
// load changes neither.
TEST(Texture, NoPictureGivesZeroAndNoGlCall) {
  openTestGlContext();
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glDisable(GL_TEXTURE_2D);
  const std::string dir = makeTempDir();
  for (const std::string& path :
       {dir + "/missing.bmp", writeFile(dir, "bad.bmp", "BM not a picture")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(loadTexture(path.c_str()), 0u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(boundTexture(), static_cast<GLint>(other));
  }
  glDeleteTextures(1, &other);
}

}  // namespace
