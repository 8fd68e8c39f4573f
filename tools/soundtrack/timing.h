// The soundtrack's time grid: the sample rate, the 2107 ms bar with its beats
// and sixteenth-note steps, and the sample at which each step of the score
// starts. The demo pulses on every multiple of 2107 ms of music time, so the
// grid is anchored to those instants rather than to a whole number of samples.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

constexpr double kBarMs = 2107.0;
constexpr int kStepsPerBeat = 4;  // sixteenth notes
constexpr int kStepsPerBar = 16;  // four beats of 526.75 ms
constexpr int kLoopBars = 56;
constexpr int kLoopSteps = kLoopBars * kStepsPerBar;

constexpr double kSamplesPerBar = kBarMs * kSampleRate / 1000.0;  // 92918.7
constexpr double kSamplesPerStep = kSamplesPerBar / kStepsPerBar;

// 56 bars are 117992 ms = 5203447.2 samples; the loop holds the nearest whole
// number of samples, so its length is off by less than 0.01 ms.
constexpr int64_t kLoopSamples = 5203447;

// First sample of a step counted from the start of the loop: the exact grid
// rounded, so every beat starts within half a sample of its true time.
inline int64_t stepToSample(double step) {
  return std::llround(step * kSamplesPerStep);
}

inline int64_t secondsToSamples(double seconds) {
  return std::llround(seconds * kSampleRate);
}
