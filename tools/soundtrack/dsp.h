// Building blocks of the soundtrack's sound: the stereo buffer everything is
// written into, a seeded noise source, a band-limited saw, a state-variable
// filter and the envelope ramps. Header-only; the voices and the mixer own
// what is built from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/soundtrack/timing.h"

constexpr double kPi = 3.14159265358979323846;

struct StereoBuffer {
  std::vector<float> left, right;

  explicit StereoBuffer(int64_t frames = 0) : left(frames), right(frames) {}
  int64_t frames() const { return int64_t(left.size()); }
};

// xorshift32: the same seed always gives the same noise, on every platform.
struct Random {
  uint32_t state;

  explicit Random(uint32_t seed) : state(seed != 0 ? seed : 0x2545F491u) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double bipolar() { return next() * (2.0 / 4294967296.0) - 1.0; }  // -1 .. 1
  double unit() { return next() * (1.0 / 4294967296.0); }           // 0 .. 1
};

// Correction around a saw's jump that removes most of its aliasing.
inline double polyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Rising saw from -1 to 1; `phase` is in cycles, 0 .. 1.
struct Saw {
  double phase = 0.0;

  double next(double hz) {
    const double step = hz / kSampleRate;
    const double value = 2.0 * phase - 1.0 - polyBlep(phase, step);
    phase += step;
    if (phase >= 1.0)
      phase -= 1.0;
    return value;
  }
};

struct SineOsc {
  double phase = 0.0;  // radians

  double next(double hz) {
    const double value = std::sin(phase);
    phase = std::fmod(phase + 2.0 * kPi * hz / kSampleRate, 2.0 * kPi);
    return value;
  }
};

// Two-pole state-variable filter (trapezoidal), stable for any cut-off, so
// the cut-off can move every sample.
struct Svf {
  double ic1 = 0.0, ic2 = 0.0;
  double low = 0.0, band = 0.0, high = 0.0;

  void process(double input, double cutoffHz, double q) {
    const double g = std::tan(kPi * std::min(cutoffHz, 0.45 * kSampleRate) / kSampleRate);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    low = v2;
    band = v1;
    high = input - k * v1 - v2;
  }
};

inline double midiToHz(double pitch) {
  return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

inline double cents(double amount) {
  return std::pow(2.0, amount / 1200.0);
}

// 0 at the start, 1 after `seconds`, eased at both ends.
inline double smoothRise(double t, double seconds) {
  const double x = std::clamp(t / seconds, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

// 1 while the note is held, then eased down to 0 over `seconds`.
inline double releaseAfter(double t, double gate, double seconds) {
  return 1.0 - smoothRise(t - gate, seconds);
}
