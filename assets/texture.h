// Texture loading: turns a BMP file into an RGBA OpenGL texture through SDL's
// BMP loader. One of the two places outside render/ that call GL.
#pragma once

#include <SDL.h>

#include <cstdint>

// Bytes of a pixel in memory: R, G, B, A, which is what GL_RGBA with
// GL_UNSIGNED_BYTE expects, so the picture uploads unchanged.
extern SDL_PixelFormat kTexturePixelFormat;

// How a readable file SDL's BMP loader refuses is reported, for both pictures.
constexpr const char kNotABmp[] = "is not a BMP picture SDL can read";

// Returns the new texture's name (left bound, GL_TEXTURE_2D enabled), or 0
// when the file is not a readable BMP; then no GL call is made.
uint32_t loadTexture(const char* path);
