// sim/grain_movement.cpp -- moves every grain one tick on the live grid.
//
// Cost: in a settled pile most grains take no step in a tick, and most of the
// rest try one step into a taken cell. So step 1 does both axes in one pair
// of doubles and tells at once whether a budget reaches 2; only then are the
// budgets counted out, one plain step at a time.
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

// One step of grain `index` along x or y, in the direction of its velocity on
// that axis: into the neighbouring cell if it is inside the grid and free,
// else a bounce that ends the axis's budget.
void axisStep(int index, Grain& grain, bool alongX, int32_t& steps) {
  float& velocity = alongX ? grain.vx : grain.vy;
  const int direction = velocity > 0.0f ? 1 : -1;
  const int targetX = alongX ? grain.x + direction : grain.x;
  const int targetY = alongX ? grain.y : grain.y + direction;
  const bool inside =
      static_cast<unsigned>(targetX) <= kLastCell && static_cast<unsigned>(targetY) <= kLastCell;
  if (!inside || grainGrid.cells[targetY][targetX] != 0) {
    // In float: the product of two floats is exact in double, so rounding
    // it once gives the same float as the double product would.
    velocity *= kBounce;
    steps = 0;
    return;
  }
  grainGrid.cells[targetY][targetX] = index + 1;
  grainGrid.cells[grain.y][grain.x] = 0;
  grain.x = targetX;
  grain.y = targetY;
  --steps;
}

// Spends the step budgets of grain `index`: x and y steps alternately, the
// axis with the larger budget first, until both budgets are at most 1.
void spendBudgets(int index, Grain& grain, int32_t stepsX, int32_t stepsY) {
  while (stepsX > 1 || stepsY > 1) {
    if (stepsX > stepsY) {
      axisStep(index, grain, true, stepsX);
      if (stepsY >= 1) {
        axisStep(index, grain, false, stepsY);
      }
    } else {
      axisStep(index, grain, false, stepsY);
      if (stepsX >= 1) {
        axisStep(index, grain, true, stepsX);
      }
    }
  }
}

// Step 1 for both axes: velocity plus gravity, damped, stored as float32.
// Leaves the unrounded speeds |vx|, |vy| in `speeds` (the budgets come from
// them) and returns nonzero when either is 2 or more.
#if defined(__SSE2__) || defined(_M_X64)
// Both axes as one pair of doubles: the SSE2 operations round exactly like
// the scalar ones (IEEE double, then to the nearest float). Written out
// because the compiler, left alone, does the axes one after the other, and a
// settled tick then takes about 1.5 times as long.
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

// The whole of moveGrain. A grain whose budgets are both at most 1 is done
// after step 1.
inline void moveOne(int i, const double gravity[2]) {
  double speeds[2];
  if (updateVelocity(grains[i], gravity, speeds) != 0) {
    spendBudgets(i, grains[i], stepBudget(speeds[0]), stepBudget(speeds[1]));
  }
}

}  // namespace

void moveGrain(int i, double gravityX, double gravityY) {
  const double gravity[2] = {gravityX, gravityY};
  moveOne(i, gravity);
}

void moveGrains(double gravityX, double gravityY) {
  const double gravity[2] = {gravityX, gravityY};
  for (int i = 0; i < kGrainCount; ++i) {
    moveOne(i, gravity);
  }
}
