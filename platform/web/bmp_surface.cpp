// platform/web/bmp_surface.cpp -- the browser build's SDL surface calls for
// BMP pictures. The browser's SDL decodes pictures through the page's image
// decoder into its own surfaces, always 32-bit RGBA, and ignores the format a
// conversion asks for; the loaders need SDL 1.2's behaviour instead: a BMP
// file read from the file system and converted exactly to the requested
// channel masks. These definitions take the place of the browser SDL's own
// (only calls the program makes natively are replaced; the SDL library code
// in JavaScript keeps its own). Decoding is stb_image's.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

namespace {

// Bytes R, G, B, A in memory on the little-endian machine WebAssembly is.
constexpr uint32_t kDecodedMasks[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};

int shiftOf(uint32_t mask) {
  return mask == 0 ? 0 : __builtin_ctz(mask);
}

SDL_Surface* newSurface(int width, int height, const uint32_t masks[4]) {
  auto* format = static_cast<SDL_PixelFormat*>(std::calloc(1, sizeof(SDL_PixelFormat)));
  auto* surface = static_cast<SDL_Surface*>(std::calloc(1, sizeof(SDL_Surface)));
  void* pixels = std::calloc(static_cast<size_t>(width) * height, 4);
  if (format == nullptr || surface == nullptr || pixels == nullptr) {
    std::free(format);
    std::free(surface);
    std::free(pixels);
    return nullptr;
  }
  format->BitsPerPixel = 32;
  format->BytesPerPixel = 4;
  format->Rmask = masks[0];
  format->Gmask = masks[1];
  format->Bmask = masks[2];
  format->Amask = masks[3];
  format->Rshift = shiftOf(masks[0]);
  format->Gshift = shiftOf(masks[1]);
  format->Bshift = shiftOf(masks[2]);
  format->Ashift = shiftOf(masks[3]);
  surface->format = format;
  surface->w = width;
  surface->h = height;
  surface->pitch = width * 4;
  surface->pixels = pixels;
  surface->clip_rect = {0, 0, width, height};
  surface->refcount = 1;
  return surface;
}

uint32_t* pixelAt(const SDL_Surface* surface, int x, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch) +
         x;
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
  return static_cast<uint8_t>((pixel & mask) >> shiftOf(mask));
}

// Red, green, blue and alpha through the surface's masks; alpha is 255 when
// the format has none.
void readPixel(const SDL_Surface* surface, int x, int y, uint8_t rgba[4]) {
  const SDL_PixelFormat* f = surface->format;
  const uint32_t pixel = *pixelAt(surface, x, y);
  rgba[0] = channel(pixel, f->Rmask);
  rgba[1] = channel(pixel, f->Gmask);
  rgba[2] = channel(pixel, f->Bmask);
  rgba[3] = f->Amask == 0 ? 255 : channel(pixel, f->Amask);
}

bool readWholeFile(std::FILE* file, std::vector<uint8_t>& bytes) {
  uint8_t chunk[1 << 14];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return std::ferror(file) == 0;
}

}  // namespace

extern "C" {

SDL_RWops* SDL_RWFromFile(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) {
    return nullptr;
  }
  auto* source = static_cast<SDL_RWops*>(std::calloc(1, sizeof(SDL_RWops)));
  if (source == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  source->hidden.unknown.data1 = file;
  return source;
}

SDL_Surface* SDL_LoadBMP_RW(SDL_RWops* source, int freeSource) {
  if (source == nullptr) {
    return nullptr;
  }
  auto* file = static_cast<std::FILE*>(source->hidden.unknown.data1);
  std::vector<uint8_t> bytes;
  const bool read = readWholeFile(file, bytes);
  if (freeSource) {
    std::fclose(file);
    std::free(source);
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* rgba = nullptr;
  if (read && !bytes.empty()) {
    rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                 &channels, 4);
  }
  if (rgba == nullptr) {
    return nullptr;
  }
  SDL_Surface* surface = newSurface(width, height, kDecodedMasks);
  if (surface != nullptr) {
    std::memcpy(surface->pixels, rgba, static_cast<size_t>(width) * height * 4);
  }
  stbi_image_free(rgba);
  return surface;
}

SDL_Surface* SDL_ConvertSurface(SDL_Surface* source, SDL_PixelFormat* format, Uint32) {
  if (source == nullptr || format == nullptr || format->BytesPerPixel != 4) {
    return nullptr;
  }
  const uint32_t masks[4] = {format->Rmask, format->Gmask, format->Bmask, format->Amask};
  SDL_Surface* converted = newSurface(source->w, source->h, masks);
  if (converted == nullptr) {
    return nullptr;
  }
  for (int y = 0; y < source->h; ++y) {
    for (int x = 0; x < source->w; ++x) {
      uint8_t rgba[4];
      readPixel(source, x, y, rgba);
      uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) {
        pixel |= (static_cast<uint32_t>(rgba[c]) << shiftOf(masks[c])) & masks[c];
      }
      *pixelAt(converted, x, y) = pixel;
    }
  }
  return converted;
}

void SDL_FreeSurface(SDL_Surface* surface) {
  if (surface == nullptr) {
    return;
  }
  std::free(surface->pixels);
  std::free(surface->format);
  std::free(surface);
}

int SDL_LockSurface(SDL_Surface*) {
  return 0;  // the pixels live in memory all along
}

void SDL_UnlockSurface(SDL_Surface*) {}

}  // extern "C"
