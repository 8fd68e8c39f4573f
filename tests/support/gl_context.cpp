// tests/support/gl_context.cpp -- the tests' headless GL context.
#include "tests/support/gl_context.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

void openTestGlContext() {
  static bool open = false;
  // The flag is set only after both steps succeed; a failed ASSERT returns from this function
  // early, so a later call tries again.
  if (open) {
    return;
  }
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
  // These attributes take effect only when set before SDL_SetVideoMode creates the GL context.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  ASSERT_NE(SDL_SetVideoMode(1024, 768, 0, SDL_OPENGL), nullptr) << SDL_GetError();
  open = true;
}

std::array<uint8_t, 4> readPixel(int x, int y) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  std::array<uint8_t, 4> rgba{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // GL counts rows from the bottom, so y is flipped against the 768-row mode: y = 0 reads row 767.
  glReadPixels(x, 768 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

uint32_t makeSolidTexture(const std::array<uint8_t, 4>& rgba) {
  std::vector<uint8_t> pixels;
  // 64 pixels of four bytes each, 256 bytes, uploaded below as one 8 x 8 level.
  for (int i = 0; i < 8 * 8; ++i) {
    pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}
