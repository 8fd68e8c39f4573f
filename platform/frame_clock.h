// The seam through which the two clocks reach a frame: the music position
// (master clock of the simulation) and the millisecond timer (box spin and
// credits scroll). The demo leaves both at the real clocks; a capture (and
// the browser page's frame preview) swaps in virtual ones, whose values for
// frame k follow from k alone, and drives the very same frame code.
#pragma once

#include <cstdint>

#include "platform/sound.h"

using MusicClock = int32_t (*)(FSOUND_STREAM* stream);
using TickClock = uint32_t (*)();

extern MusicClock musicClock;  // FSOUND_Stream_GetTime unless replaced
extern TickClock tickClock;    // SDL_GetTicks unless replaced

class StreamDecoder;

// Playing time of one pass of the track, in microseconds.
int64_t trackMicros(const StreamDecoder& decoder);

// Music position (ms) that frame `frame` of a capture at `fps` sees: its
// time wrapped at the end of the track, as the player wraps it.
int32_t musicTimeAt(int64_t frame, int fps, int64_t trackUs);

// Millisecond timer value that frame `frame` sees: floor(frame * 1000 / fps).
uint32_t timerAt(int64_t frame, int fps);

// Puts the virtual clocks in the seam, standing at frame 0.
void useFrameClocks();

// Moves the virtual clocks to frame `frame` of a capture at `fps`.
void setFrameClocks(int64_t frame, int fps, int64_t trackUs);
