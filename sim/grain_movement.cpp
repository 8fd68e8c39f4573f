// sim/grain_movement.cpp -- moves every grain one tick on the live grid.
//
// Step 1 (gravity and damping) reads and writes nothing but the grain's own
// velocity. So a tick takes the grains in blocks: step 1 runs for the whole
// block first, without a branch per grain, and lists the grains whose budgets
// call for a step; their steps then run in index order on the live grid. The
// result is exactly that of every grain doing step 1 and its steps in turn.
// In a settled pile most grains take no step and the rest mostly a blocked
// one or two, so the cost is mostly step 1 and those few grid reads.
#include "sim/grain_movement.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/grain_field.h"

namespace {

constexpr int kLastCell = kGridSize - 1;

// A grain with a budget of 2 or more, as step 1 left it.
struct PendingGrain {
  double vx;  // step-1 velocity before the float32 rounding: budget and direction
  double vy;
  int32_t x;  // the grain's cell
  int32_t y;
  int32_t index;
};

// Small enough for the list of a block's grains that take steps to stay in
// the nearest cache.
constexpr int kBlockSize = 256;
static_assert(kGrainCount % kBlockSize == 0, "blocks cover the grains exactly");

// The grains of the block that moveGrains is running, in index order.
PendingGrain pendingGrains[kBlockSize];

// Whole cells of |v|, truncated. Real velocities stay far below the int32
// range; a larger one saturates (the grid's edge stops it long before), and
// a NaN velocity takes no step.
int32_t stepBudget(double v) {
  const double speed = std::fabs(v);
  if (speed < 2147483648.0) {
    return static_cast<int32_t>(speed);
  }
  return speed >= 2147483648.0 ? INT32_MAX : 0;
}

// Step 1 for one grain: gravity and damping in double precision, stored as
// float32. Returns whether a budget is 2 or more (a NaN speed has budget 0).
inline bool updateVelocity(Grain& grain, double gravityX, double gravityY, PendingGrain& out) {
  out.vx = (static_cast<double>(grain.vx) + gravityX) * kVelocityKeep;
  out.vy = (static_cast<double>(grain.vy) + gravityY) * kVelocityKeep;
  grain.vx = static_cast<float>(out.vx);
  grain.vy = static_cast<float>(out.vy);
  out.x = grain.x;
  out.y = grain.y;
  // No short-circuit: this runs for every grain and should cost no branch.
  return (std::fabs(out.vx) >= 2.0) | (std::fabs(out.vy) >= 2.0);
}

// Step 1 for grains first..first + kBlockSize - 1; fills pendingGrains and
// returns how many it listed.
int updateVelocities(int first, double gravityX, double gravityY) {
  int pending = 0;
#if defined(__SSE2__)
  // The same double arithmetic as updateVelocity, on x and y at once.
  const __m128d gravity = _mm_set_pd(gravityY, gravityX);
  const __m128d keep = _mm_set1_pd(kVelocityKeep);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
  for (int i = first; i < first + kBlockSize; ++i) {
    Grain& grain = grains[i];
    PendingGrain& next = pendingGrains[pending];
    // vx and vy as one 8-byte word; these loads and stores may alias floats.
    __m128i* const stored = reinterpret_cast<__m128i*>(&grain.vx);
    const __m128 old = _mm_castsi128_ps(_mm_loadl_epi64(stored));
    const __m128d v = _mm_mul_pd(_mm_add_pd(_mm_cvtps_pd(old), gravity), keep);
    _mm_storel_epi64(stored, _mm_castps_si128(_mm_cvtpd_ps(v)));
    _mm_storeu_pd(&next.vx, v);
    next.x = grain.x;
    next.y = grain.y;
    next.index = i;
    pending += _mm_movemask_pd(_mm_cmpge_pd(_mm_and_pd(v, magnitude), two)) != 0;
  }
#else
  for (int i = first; i < first + kBlockSize; ++i) {
    PendingGrain& next = pendingGrains[pending];
    next.index = i;
    pending += updateVelocity(grains[i], gravityX, gravityY, next);
  }
#endif
  return pending;
}

// Moves the grain in cell (x, y) one cell by (dx, dy) and returns true, or
// returns false when the target is outside the grid or holds a grain.
inline bool tryStep(int& x, int& y, int dx, int dy, int32_t occupant) {
  const int targetX = x + dx;
  const int targetY = y + dy;
  if (static_cast<unsigned>(targetX) > static_cast<unsigned>(kLastCell) ||
      static_cast<unsigned>(targetY) > static_cast<unsigned>(kLastCell) ||
      grainGrid.cells[targetY][targetX] != 0) {
    return false;
  }
  grainGrid.cells[targetY][targetX] = occupant;
  grainGrid.cells[y][x] = 0;
  x = targetX;
  y = targetY;
  return true;
}

// Spends the step budgets of a grain that step 1 has listed: x and y steps
// alternately, the axis with the larger budget first, until both budgets are
// at most 1. A blocked step bounces its axis and ends that axis's budget, so
// each axis bounces at most once and keeps one direction for the whole tick.
void spendBudgets(const PendingGrain& pending) {
  Grain& grain = grains[pending.index];
  const int32_t occupant = pending.index + 1;
  int32_t stepsX = stepBudget(pending.vx);
  int32_t stepsY = stepBudget(pending.vy);
  const int dx = pending.vx > 0.0 ? 1 : -1;
  const int dy = pending.vy > 0.0 ? 1 : -1;
  int x = pending.x;
  int y = pending.y;

  auto stepX = [&] {
    if (tryStep(x, y, dx, 0, occupant)) {
      --stepsX;
    } else {
      grain.vx = static_cast<float>(pending.vx) * kBounce;
      stepsX = 0;
    }
  };
  auto stepY = [&] {
    if (tryStep(x, y, 0, dy, occupant)) {
      --stepsY;
    } else {
      grain.vy = static_cast<float>(pending.vy) * kBounce;
      stepsY = 0;
    }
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

// The same rules for budgets of at most 2, the common case in a pile: one
// cycle of at most one step per axis, so no budget needs counting down.
inline void spendSmallBudgets(const PendingGrain& pending, double speedX, double speedY) {
  Grain& grain = grains[pending.index];
  const int32_t occupant = pending.index + 1;
  int x = pending.x;
  int y = pending.y;
  bool moved = false;

  auto stepX = [&] {
    if (tryStep(x, y, pending.vx > 0.0 ? 1 : -1, 0, occupant)) {
      moved = true;
    } else {
      grain.vx = static_cast<float>(pending.vx) * kBounce;
    }
  };
  auto stepY = [&] {
    if (tryStep(x, y, 0, pending.vy > 0.0 ? 1 : -1, occupant)) {
      moved = true;
    } else {
      grain.vy = static_cast<float>(pending.vy) * kBounce;
    }
  };

  if (speedX >= 2.0 && speedY < 2.0) {  // stepsX 2 > stepsY
    stepX();
    if (speedY >= 1.0) {
      stepY();
    }
  } else {
    stepY();
    if (speedX >= 1.0) {
      stepX();
    }
  }
  if (moved) {
    grain.x = x;
    grain.y = y;
  }
}

inline void takeSteps(const PendingGrain& pending) {
  const double speedX = std::fabs(pending.vx);
  const double speedY = std::fabs(pending.vy);
  if (speedX < 3.0 && speedY < 3.0) {
    spendSmallBudgets(pending, speedX, speedY);
  } else {
    spendBudgets(pending);
  }
}

}  // namespace

void moveGrain(int i, double gravityX, double gravityY) {
  PendingGrain pending;
  pending.index = i;
  if (updateVelocity(grains[i], gravityX, gravityY, pending)) {
    takeSteps(pending);
  }
}

void moveGrains(double gravityX, double gravityY) {
  for (int first = 0; first < kGrainCount; first += kBlockSize) {
    const int pending = updateVelocities(first, gravityX, gravityY);
    for (int k = 0; k < pending; ++k) {
      takeSteps(pendingGrains[k]);
    }
  }
}
