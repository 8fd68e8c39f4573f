// The sand picture: the 128 x 64 BMP every grain takes its place and colour
// from. Loaded through SDL and converted to kSandPixelFormat; the only data
// file the demo cannot do without.
#pragma once

#include <string>

// SDL's own types, declared rather than included, so that a program reading
// the picture without any other use of SDL (sandsim) keeps a plain main on
// platforms where <SDL.h> takes it over.
struct SDL_PixelFormat;
struct SDL_Surface;

// Bytes of a pixel in memory: B, G, R, A. The scene's colour array reads them
// as R, G, B, A, so the picture's blue is drawn as red and its red as blue.
extern SDL_PixelFormat kSandPixelFormat;

// The picture converted to kSandPixelFormat, or null when it cannot be loaded.
SDL_Surface* loadSandPicture(const char* path);

// Empty when `picture`, loaded from `path`, can be read as the grain field's
// 128 x 64 pixels; otherwise the problem, in words, for the one-line message.
std::string sandPictureProblem(const SDL_Surface* picture, const char* path);

// Said after a sand picture that cannot be opened: where the data files are
// looked for and how to start the demo where they are. Null gives the
// desktop's, which names the working directory; the browser page sets its own.
extern const char* dataFolderAdvice;

// Loads the picture and returns it, or prints one line naming the file and the
// problem to standard error (and, when a bare file name cannot be opened, a
// second line of advice on where the data files belong) and exits with
// status 1.
SDL_Surface* loadSandPictureOrExit(const char* path);

// Loads the picture from `path` as loadSandPictureOrExit does (one line and
// status 1 when it cannot be used) and builds the grain field from it. The
// picture is the caller's, to keep or free: the grain field no longer needs it.
SDL_Surface* buildGrainFieldFromPicture(const char* path);
