// assets/sand_picture.cpp -- loads the sand picture in the grain field's layout.
#include "assets/sand_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pixel_format.h"
#include "sim/grain_field.h"

SDL_PixelFormat kSandPixelFormat =
    pixelFormat32(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 255);

SDL_Surface* loadSandPicture(const char* path) {
  SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
  if (loaded == nullptr) {
    return nullptr;
  }
  SDL_Surface* converted = SDL_ConvertSurface(loaded, &kSandPixelFormat, 0);
  SDL_FreeSurface(loaded);
  return converted;
}

std::string sandPictureProblem(const SDL_Surface* picture, const char* path) {
  if (picture == nullptr) {
    // SDL says little about a file that is not there; the C library says more.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
      return std::string("cannot be opened: ") + std::strerror(errno);
    }
    std::fclose(file);
    return "is not a BMP picture SDL can read";
  }
  if (picture->w != kSandPictureWidth || picture->h != kSandPictureHeight) {
    return "is " + std::to_string(picture->w) + " x " + std::to_string(picture->h) +
           " pixels, but must be " + std::to_string(kSandPictureWidth) + " x " +
           std::to_string(kSandPictureHeight);
  }
  // The grain field reads whole rows of 32-bit words.
  if (picture->pitch < kSandPictureWidth * 4) {
    return "could not be converted to 32-bit pixels";
  }
  return "";
}

SDL_Surface* loadSandPictureOrExit(const char* path) {
  SDL_Surface* picture = loadSandPicture(path);
  const std::string problem = sandPictureProblem(picture, path);
  if (!problem.empty()) {
    std::fprintf(stderr, "Sand picture \"%s\" %s\n", path, problem.c_str());
    SDL_Quit();  // gives the desktop its own video mode back
    std::exit(1);
  }
  return picture;
}
