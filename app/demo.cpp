// app/demo.cpp -- scene set-up, event pump and the sequence of one frame.
#include "app/demo.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/bitmap_font.h"
#include "assets/file_problem.h"
#include "assets/sand_picture.h"
#include "assets/texture.h"
#include "platform/failure_exit.h"
#include "platform/frame_clock.h"
#include "render/credits.h"
#include "render/scene.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"

FSOUND_STREAM* musicStream = nullptr;

namespace {

// One line naming a data file the demo goes on without, what is wrong with
// it and what the viewer will see instead.
void reportDataFile(const char* what, const char* path, const std::string& problem,
                    const char* effect) {
  std::fprintf(stderr, "%s \"%s\" %s; %s\n", what, path, problem.c_str(), effect);
}

}  // namespace

void requestGlAttributes(int colorBits) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colorBits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colorBits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colorBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void failVideo(const char* format) {
  std::fprintf(stderr, format, SDL_GetError());
  SDL_Quit();
  exitWithFailure();
}

void openMusic() {
  // The device opens when the music is first played, and says so then if it
  // cannot.
  FSOUND_Init(kMixRate, kSoftwareChannels, 0);
  musicStream = FSOUND_Stream_Open(kMusicFile, FSOUND_MPEGACCURATE, 0, 0);
  if (musicStream == nullptr) {
    reportDataFile("Music", kMusicFile, refusedFileProblem(kMusicFile, streamOpenProblem()),
                   "the demo runs silent and the sand stands still");
  }
  FSOUND_Stream_SetMode(musicStream, FSOUND_LOOP_NORMAL);
  FSOUND_Stream_SetLoopCount(musicStream, -1);
}

void initScene(int width, int height) {
  setupGlState(width, height);
  allocateLineBuffers();
  // The picture is kept for the whole run, as everything loaded at start-up.
  buildGrainFieldFromPicture(kSandPictureFile);

  // Without metrics no glyph has a size; without the picture, or with
  // texture coordinates that are not numbers, each glyph is a plain quad.
  constexpr const char* kNoCredits = "the credits are left out";
  constexpr const char* kBlockCredits = "the credits show as white blocks";
  const FontMetricsRead metrics = font.loadFontMetrics(kFontMetricsFile);
  if (metrics == FontMetricsRead::kUnreadable) {
    reportDataFile("Font metrics", kFontMetricsFile,
                   refusedFileProblem(kFontMetricsFile, "cannot be read"), kNoCredits);
  } else if (metrics == FontMetricsRead::kNoTextureSize) {
    reportDataFile("Font metrics", kFontMetricsFile,
                   "give no texture size on their header line (the second line, with CR LF line "
                   "ends)",
                   kBlockCredits);
  }
  font.textureId = loadTexture(kFontPictureFile);
  if (font.textureId == 0) {
    reportDataFile("Font picture", kFontPictureFile, refusedFileProblem(kFontPictureFile, kNotABmp),
                   metrics == FontMetricsRead::kUnreadable ? kNoCredits : kBlockCredits);
  }
}

void pollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
    if (escape || event.type == SDL_QUIT) {
      FSOUND_Stream_Stop(musicStream);
      SDL_Quit();
      std::exit(0);
    }
  }
}

void renderFrame() {
  advanceSimulation(musicClock(musicStream));
  drawScene();
  drawCredits();
}

void passFrame() {
  advanceSimulation(musicClock(musicStream));
  advanceScroll(tickClock());
}

void drawFrame() {
  renderFrame();
  SDL_Delay(1);
  SDL_GL_SwapBuffers();
}
