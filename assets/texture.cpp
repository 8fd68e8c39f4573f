// assets/texture.cpp -- BMP file to RGBA texture through SDL's loader.
#include "assets/texture.h"

#include <SDL_opengl.h>

#include "assets/pixel_format.h"

SDL_PixelFormat kTexturePixelFormat =
    pixelFormat32(0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0);

uint32_t loadTexture(const char* path) {
  // The loader closes the source itself, and gives no picture for a null one.
  SDL_Surface* picture = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
  if (picture == nullptr) {
    return 0;
  }
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);

  SDL_Surface* converted = SDL_ConvertSurface(picture, &kTexturePixelFormat, 0);
  SDL_FreeSurface(picture);
  if (converted == nullptr) {
    glDeleteTextures(1, &name);
    return 0;
  }
  SDL_LockSurface(converted);
  // A 32-bit surface's rows are packed (pitch = width * 4), top row first, so
  // the picture's top row becomes t = 0.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, converted->w, converted->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               converted->pixels);
  SDL_UnlockSurface(converted);
  SDL_FreeSurface(converted);

  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return name;
}
