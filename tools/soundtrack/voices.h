// The soundtrack's instruments: each renders one note of the score into a
// stereo buffer. A note's sound depends only on the note, its gate and its
// seed, so the same note sounds the same in every pass of the loop.
#pragma once

#include <cstdint>

#include "tools/soundtrack/dsp.h"
#include "tools/soundtrack/score.h"

// Adds `note` to `out` from frame `start` on; `gate` is how long it is held,
// in frames. Whatever falls past the end of `out` is dropped.
void renderNote(const Note& note, int64_t start, int64_t gate, uint32_t seed, StereoBuffer& out);
