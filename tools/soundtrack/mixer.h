// The soundtrack's mixer: renders every note of the score through its voice,
// sends the voices through the pad filter, the kick's pump, an echo and a
// reverb, and sums them into the finished loop.
#pragma once

#include <vector>

#include "tools/soundtrack/dsp.h"
#include "tools/soundtrack/score.h"

// Peak level of the finished loop, in dBFS. Below -1 with a margin for the
// small overshoot of lossy encoding.
constexpr double kPeakDbfs = -1.5;

// The loop, kLoopSamples frames. It is rendered twice in a row and the second
// pass kept, so the tails and echoes of the loop's end run into its start
// just as they do when the player wraps round.
StereoBuffer renderLoop(const std::vector<Note>& score);
