// sim/grain_movement.cpp -- moves every grain one tick on the live grid.
//
// Cost: a tick first updates every grain's velocity and lists the grains
// whose budgets call for a step, then steps only those, in index order. In a
// settled pile the grains reach a budget of 2 in a three-tick rhythm of their
// own, spread at random over the indices, so testing each grain in turn
// would mispredict about every second grain; the list has no such branch.
// Most listed grains have budgets of at most 2 (one cycle, mostly blocked
// steps) and take a short path; the general budget loop is for the rest.
#include "sim/grain_movement.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "sim/grain_field.h"

namespace {

constexpr int kLastCell = kGridSize - 1;

// Whole cells of a speed |v|, truncated. Real velocities stay far below the
// int32 range; a larger one saturates (the grid's edge stops it long before),
// and a NaN velocity takes no step.
int32_t stepBudget(double speed) {
  if (speed < 2147483648.0) {
    return static_cast<int32_t>(speed);
  }
  return speed >= 2147483648.0 ? INT32_MAX : 0;
}

// The grid cell a grain would step into, or its own cell `here` when that
// step would leave the grid. The own cell always holds the grain, so testing
// it for 0 blocks the step exactly as the edge does, with one test for both.
inline int stepTarget(int here, int coordinate, int direction, int stride) {
  const bool inside = static_cast<unsigned>(coordinate + direction) <= kLastCell;
  return inside ? here + direction * stride : here;
}

// One step along an axis (`stride` 1 for x, kGridSize for y), in the
// direction of the grain's `velocity` on that axis: into a free cell, moving
// the grain and its `coordinate`, or blocked, bouncing `velocity`. Returns
// whether the grain moved.
inline bool stepOnce(int32_t* cells, int32_t occupant, int& here, int& coordinate, float& velocity,
                     int stride) {
  const int direction = velocity > 0.0f ? 1 : -1;
  const int target = stepTarget(here, coordinate, direction, stride);
  if (cells[target] != 0) {
    // In float: the product of two floats is exact in double, so rounding
    // it once gives the same float as the double product would.
    velocity *= kBounce;
    return false;
  }
  cells[target] = occupant;
  cells[here] = 0;
  here = target;
  coordinate += direction;
  return true;
}

// Spends the step budgets of grain `index`: x and y steps alternately, the
// axis with the larger budget first, until both budgets are at most 1. A
// blocked step ends its axis's budget, so a bounce never turns an axis round
// within the tick.
void spendBudgets(int index, Grain& grain, int32_t stepsX, int32_t stepsY) {
  int32_t* const cells = &grainGrid.cells[0][0];
  const int32_t occupant = index + 1;
  int x = grain.x;
  int y = grain.y;
  int here = y * kGridSize + x;
  auto stepX = [&] { stepsX = stepOnce(cells, occupant, here, x, grain.vx, 1) ? stepsX - 1 : 0; };
  auto stepY = [&] {
    stepsY = stepOnce(cells, occupant, here, y, grain.vy, kGridSize) ? stepsY - 1 : 0;
  };

  while (stepsX > 1 || stepsY > 1) {
    if (stepsX > stepsY) {
      stepX();
      if (stepsY >= 1) {
        stepY();
      }
    } else {
      stepY();
      if (stepsX >= 1) {
        stepX();
      }
    }
  }
  grain.x = x;
  grain.y = y;
}

// spendBudgets for budgets of at most 2 (speeds below 3), told by the speeds
// themselves: the first cycle leaves both budgets at most 1, so there is one
// cycle of at most one step per axis and nothing to count down.
inline void spendSmallBudgets(int index, Grain& grain, double speedX, double speedY) {
  int32_t* const cells = &grainGrid.cells[0][0];
  const int32_t occupant = index + 1;
  int x = grain.x;
  int y = grain.y;
  int here = y * kGridSize + x;
  if (speedX >= 2.0 && speedY < 2.0) {  // stepsX (2) > stepsY
    stepOnce(cells, occupant, here, x, grain.vx, 1);
    if (speedY >= 1.0) {
      stepOnce(cells, occupant, here, y, grain.vy, kGridSize);
    }
  } else {
    stepOnce(cells, occupant, here, y, grain.vy, kGridSize);
    if (speedX >= 1.0) {
      stepOnce(cells, occupant, here, x, grain.vx, 1);
    }
  }
  grain.x = x;
  grain.y = y;
}

// Steps a grain whose step 1 is done, told by its speeds (|vx|, |vy| in
// double precision, before the float32 rounding: the budgets come from them).
inline void spendSteps(int index, Grain& grain, double speedX, double speedY) {
  if (speedX < 3.0 && speedY < 3.0) {
    spendSmallBudgets(index, grain, speedX, speedY);
  } else {
    spendBudgets(index, grain, stepBudget(speedX), stepBudget(speedY));
  }
}

// Step 1 for both axes: velocity plus gravity, damped, stored as float32.
// Leaves the unrounded speeds |vx|, |vy| in `speeds` (the budgets come from
// them) and returns nonzero when either is 2 or more.
#if defined(__SSE2__) || defined(_M_X64)
// Both axes as one pair of doubles: the SSE2 operations round exactly like
// the scalar ones (IEEE double, then to the nearest float). Written out
// because the compiler, left alone, also keeps a scalar copy of the work.
inline int updateVelocity(Grain& grain, const double gravity[2], double speeds[2]) {
  const __m128d keep = _mm_set1_pd(kVelocityKeep);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  // vx and vy travel as one 8-byte word; memcpy keeps that free of aliasing.
  static_assert(offsetof(Grain, vy) == offsetof(Grain, vx) + sizeof(float));
  double pair;
  std::memcpy(&pair, &grain.vx, sizeof pair);
  const __m128 stored = _mm_castpd_ps(_mm_set_sd(pair));
  const __m128d v = _mm_mul_pd(_mm_add_pd(_mm_cvtps_pd(stored), _mm_loadu_pd(gravity)), keep);
  _mm_store_sd(&pair, _mm_castps_pd(_mm_cvtpd_ps(v)));
  std::memcpy(&grain.vx, &pair, sizeof pair);
  const __m128d speed = _mm_and_pd(v, magnitude);
  _mm_storeu_pd(speeds, speed);
  return _mm_movemask_pd(_mm_cmpge_pd(speed, _mm_set1_pd(2.0)));
}
#else
inline int updateVelocity(Grain& grain, const double gravity[2], double speeds[2]) {
  const double vx = (static_cast<double>(grain.vx) + gravity[0]) * kVelocityKeep;
  const double vy = (static_cast<double>(grain.vy) + gravity[1]) * kVelocityKeep;
  grain.vx = static_cast<float>(vx);
  grain.vy = static_cast<float>(vy);
  speeds[0] = std::fabs(vx);
  speeds[1] = std::fabs(vy);
  return static_cast<int>(speeds[0] >= 2.0) | static_cast<int>(speeds[1] >= 2.0);
}
#endif

// A grain with a budget of 2 or more in this tick, and its speeds |vx|, |vy|.
struct Mover {
  int32_t index;
  double speeds[2];
};

Mover movers[kGrainCount];  // filled and spent within one moveGrains call

// Step 1 for every grain, listing in index order the grains with a budget of
// 2 or more. Step 1 of a grain reads and writes only that grain's velocity,
// which only its own steps change again, so doing step 1 of all grains ahead
// of all steps gives the same result as doing them grain by grain.
int updateVelocities(const double gravity[2]) {
  int count = 0;
  for (int i = 0; i < kGrainCount; ++i) {
    // Every grain goes into the next free slot; only a mover keeps it.
    Mover& slot = movers[count];
    slot.index = i;
    count += updateVelocity(grains[i], gravity, slot.speeds) != 0;
  }
  return count;
}

}  // namespace

void moveGrain(int i, double gravityX, double gravityY) {
  const double gravity[2] = {gravityX, gravityY};
  double speeds[2];
  if (updateVelocity(grains[i], gravity, speeds) != 0) {
    spendSteps(i, grains[i], speeds[0], speeds[1]);
  }
}

void moveGrains(double gravityX, double gravityY) {
  const double gravity[2] = {gravityX, gravityY};
  const int count = updateVelocities(gravity);
  for (int m = 0; m < count; ++m) {
    const Mover& mover = movers[m];
    spendSteps(mover.index, grains[mover.index], mover.speeds[0], mover.speeds[1]);
  }
}
