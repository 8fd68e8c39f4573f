// app/demo.cpp -- scene set-up, event pump and the sequence of one frame.
#include "app/demo.h"

#include <SDL.h>

#include <cstdlib>

#include "assets/bitmap_font.h"
#include "assets/sand_picture.h"
#include "assets/texture.h"
#include "platform/frame_clock.h"
#include "render/credits.h"
#include "render/scene.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"

FSOUND_STREAM* musicStream = nullptr;

void initScene(int width, int height) {
  setupGlState(width, height);
  allocateLineBuffers();
  // Kept for the whole run; the grain field needs it only while it is built.
  SDL_Surface* sandPicture = loadSandPictureOrExit(kSandPictureFile);
  buildGrainField(static_cast<const uint32_t*>(sandPicture->pixels), sandPicture->pitch);
  font.loadFontMetrics(kFontMetricsFile);
  font.textureId = loadTexture(kFontPictureFile);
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

void drawFrame() {
  renderFrame();
  SDL_Delay(1);
  SDL_GL_SwapBuffers();
}
