// platform/frame_clock.cpp -- the real clocks behind the frame seam.
#include "platform/frame_clock.h"

#include <SDL.h>

namespace {
uint32_t sdlTicks() { return SDL_GetTicks(); }
}  // namespace

MusicClock musicClock = FSOUND_Stream_GetTime;
TickClock tickClock = sdlTicks;
