// app/main.cpp -- start-up: sound check, music stream, full-screen GL mode,
// the scene, then the frame loop until the user quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/demo.h"

namespace {

[[noreturn]] void failVideo(const char* format) {
  std::fprintf(stderr, format, SDL_GetError());
  SDL_Quit();
  std::exit(0);
}

}  // namespace

int main(int, char**) {
  if (FSOUND_GetVersion() < kRequiredSoundLibraryVersion) {
    std::printf("Error : You are using the wrong FMOD DLL version!  You should be using FMOD %.02f\n",
                static_cast<double>(kRequiredSoundLibraryVersion));
    std::exit(1);
  }
  FSOUND_Init(kMixRate, kSoftwareChannels, 0);
  musicStream = FSOUND_Stream_Open(kMusicFile, FSOUND_MPEGACCURATE, 0, 0);
  FSOUND_Stream_SetMode(musicStream, FSOUND_LOOP_NORMAL);
  FSOUND_Stream_SetLoopCount(musicStream, -1);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
    failVideo("Video initialization failed: %s\n");
  }
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (info == nullptr) {
    failVideo("Video query failed: %s\n");
  }
  const int depth = info->vfmt->BitsPerPixel;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (SDL_SetVideoMode(kScreenWidth, kScreenHeight, depth, SDL_FULLSCREEN | SDL_OPENGL) == nullptr) {
    failVideo("Video mode set failed: %s\n");
  }

  initScene(kScreenWidth, kScreenHeight);
  SDL_ShowCursor(0);
  FSOUND_Stream_Play(0, musicStream);
  for (;;) {
    pollEvents();
    drawFrame();
  }
}
