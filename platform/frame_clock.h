// The seam through which the two clocks reach a frame: the music position
// (master clock of the simulation) and the millisecond timer (box spin and
// credits scroll). The demo leaves both at the real clocks; a capture swaps in
// virtual ones and drives the very same frame code.
#pragma once

#include <cstdint>

#include "platform/sound.h"

using MusicClock = int32_t (*)(FSOUND_STREAM* stream);
using TickClock = uint32_t (*)();

extern MusicClock musicClock;  // FSOUND_Stream_GetTime unless replaced
extern TickClock tickClock;    // SDL_GetTicks unless replaced
