// tests/sim/grain_benchmark.cpp -- cost of one movement tick, against the plain
// transcription of the movement rules in baseline_movement.cpp. Not a test:
// build sand_benchmark (a Release build gives the real figures) and run it,
// e.g. with --benchmark_repetitions=15 --benchmark_enable_random_interleaving
// --benchmark_report_aggregates_only. Interleaving spreads a shared machine's
// noise over both movers, so their ratio holds even when the times wander.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/grain_field.h"
#include "sim/grain_movement.h"
#include "sim/music_clock.h"
#include "tests/sim/baseline_movement.h"

namespace {

// The plain transcription on the live field, as moveGrains works.
void baselineMoveGrains(double gravityX, double gravityY) {
  baselineMoveGrains(grains, grainGrid, gravityX, gravityY);
}

// A picture whose pixels are all different, so any mix-up shows in colours.
void buildStartField() {
  static std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> words(kSandPictureWidth * kSandPictureHeight);
    for (size_t p = 0; p < words.size(); ++p) {
      words[p] = 0xFF000000u | static_cast<uint32_t>(p * 2654435761u >> 8);
    }
    return words;
  }();
  if (lineColors == nullptr) {
    allocateLineBuffers();
  }
  buildGrainField(pixels.data(), kSandPictureWidth * 4);
  resetSimState();
}

// The field and the gravity of the tick after 100 s of music from the start:
// steering is over and the sand lies in a pile.
struct Snapshot {
  Grain grains[kGrainCount];
  GrainGrid grid;
  double gravityX;
  double gravityY;
};

Snapshot startSnapshot() {
  buildStartField();
  Snapshot snapshot;
  std::memcpy(snapshot.grains, grains, sizeof grains);
  snapshot.grid = grainGrid;
  snapshot.gravityX = 0.0;
  snapshot.gravityY = 1.5;
  return snapshot;
}

Snapshot settledSnapshot() {
  buildStartField();
  advanceSimulation(100000);
  Snapshot snapshot;
  std::memcpy(snapshot.grains, grains, sizeof grains);
  snapshot.grid = grainGrid;
  const double angle = static_cast<double>(smoothedAngle) * kAngleUnit;
  snapshot.gravityX = kGravityStrength * std::sin(angle);
  snapshot.gravityY = kGravityStrength * static_cast<double>(static_cast<float>(std::cos(angle)));
  return snapshot;
}

void restore(const Snapshot& snapshot) {
  std::memcpy(grains, snapshot.grains, sizeof grains);
  grainGrid = snapshot.grid;
}

// Runs `ticks` ticks of both movers from the snapshot and stops the process
// unless they leave identical grains and grids: the baseline must measure the
// same work.
void checkSameResults(const Snapshot& snapshot, int ticks) {
  static Snapshot real;
  restore(snapshot);
  for (int t = 0; t < ticks; ++t) {
    moveGrains(snapshot.gravityX, snapshot.gravityY);
  }
  std::memcpy(real.grains, grains, sizeof grains);
  real.grid = grainGrid;
  restore(snapshot);
  for (int t = 0; t < ticks; ++t) {
    baselineMoveGrains(snapshot.gravityX, snapshot.gravityY);
  }
  if (std::memcmp(real.grains, grains, sizeof grains) != 0 ||
      std::memcmp(&real.grid, &grainGrid, sizeof grainGrid) != 0) {
    std::fprintf(stderr, "baseline and moveGrains disagree\n");
    std::exit(1);
  }
}

// The states a tick is measured on.
enum Case : int64_t {
  kStart = 0,    // the start state: every grain with a large budget
  kSettled = 1,  // the tick right after 100 s of music, the pile at rest
  kPile = 2,     // the pile ticking on: its resting grains reach a budget of 2
                 // in step, so two ticks in three try ~4000 blocked steps
};

const Snapshot& snapshotFor(int64_t which) {
  static const Snapshot start = startSnapshot();
  static const Snapshot pile = settledSnapshot();
  static const bool checked = [] {
    checkSameResults(start, 300);
    checkSameResults(pile, 300);
    return true;
  }();
  (void)checked;
  return which == kStart ? start : pile;
}

template <void (*move)(double, double)>
void oneTick(benchmark::State& state) {
  const Snapshot& snapshot = snapshotFor(state.range(0));
  // Under its fixed gravity the pile stays settled, so for kPile it is
  // restored only now and then; the other states are gone after one tick.
  const int ticksPerRestore = state.range(0) == kPile ? 300 : 1;
  int ticksSinceRestore = ticksPerRestore;
  for (auto _ : state) {
    if (ticksSinceRestore == ticksPerRestore) {
      state.PauseTiming();
      restore(snapshot);
      ticksSinceRestore = 0;
      state.ResumeTiming();
    }
    move(snapshot.gravityX, snapshot.gravityY);
    ++ticksSinceRestore;
    benchmark::ClobberMemory();
  }
}

// The fastest repetition: on a shared machine the least disturbed one.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

BENCHMARK_TEMPLATE(oneTick, moveGrains)
    ->ArgName("case")
    ->DenseRange(kStart, kPile)
    ->ComputeStatistics("min", fastest);
BENCHMARK_TEMPLATE(oneTick, baselineMoveGrains)
    ->ArgName("case")
    ->DenseRange(kStart, kPile)
    ->ComputeStatistics("min", fastest);

}  // namespace
