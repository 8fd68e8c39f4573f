// assets/sand_picture.cpp -- loads the sand picture in the grain field's layout.
#include "assets/sand_picture.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "assets/file_problem.h"
#include "assets/pixel_format.h"
#include "assets/texture.h"
#include "platform/data_folder.h"
#include "platform/failure_exit.h"
#include "sim/grain_field.h"

SDL_PixelFormat kSandPixelFormat =
    pixelFormat32(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 255);

const char* dataFolderAdvice = nullptr;

namespace {

std::string desktopAdvice() {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  return "The demo looks for its data files in the working directory" +
         (error ? std::string() : ", " + folder) + ": " + kStartWhereTheDataIs;
}

}  // namespace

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
    return refusedFileProblem(path, kNotABmp);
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
    // Where a bare name was looked for is the working directory: say which.
    const bool bareName = std::strchr(path, '/') == nullptr;
    if (picture == nullptr && bareName && !fileProblem(path).empty()) {
      const std::string advice = dataFolderAdvice ? dataFolderAdvice : desktopAdvice();
      std::fprintf(stderr, "%s\n", advice.c_str());
    }
    SDL_Quit();  // gives the desktop its own video mode back
    exitWithFailure();
  }
  return picture;
}

SDL_Surface* buildGrainFieldFromPicture(const char* path) {
  SDL_Surface* picture = loadSandPictureOrExit(path);
  buildGrainField(static_cast<const uint32_t*>(picture->pixels), picture->pitch);
  return picture;
}
