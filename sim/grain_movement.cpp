// sim/grain_movement.cpp -- moves every grain one tick on the live grid.
//
// Cost: in a settled pile most grains end step 1 with both budgets at most 1
// and take no step, and most others take one cycle of blocked steps. Both
// cases have their own short path; the general budget loop is for the rest.
#include "sim/grain_movement.h"

#include <cmath>
#include <cstdint>

#include "sim/grain_field.h"

namespace {

constexpr int kLastCell = kGridSize - 1;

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

// Spends the step budgets of grain `index`: x and y steps alternately, the
// axis with the larger budget first, until both budgets are at most 1. A step
// into the grid's edge or an occupied cell bounces that axis and ends its
// budget, so each axis keeps one direction for the whole tick.
void spendBudgets(int index, Grain& grain, int32_t stepsX, int32_t stepsY) {
  int32_t* const cells = &grainGrid.cells[0][0];
  const int32_t occupant = index + 1;
  const int dx = grain.vx > 0.0f ? 1 : -1;
  const int dy = grain.vy > 0.0f ? 1 : -1;
  int x = grain.x;
  int y = grain.y;
  int here = y * kGridSize + x;

  auto stepX = [&] {
    const int target = here + dx;
    if (static_cast<unsigned>(x + dx) > static_cast<unsigned>(kLastCell) || cells[target] != 0) {
      grain.vx *= kBounce;
      stepsX = 0;
      return;
    }
    cells[target] = occupant;
    cells[here] = 0;
    here = target;
    x += dx;
    --stepsX;
  };
  auto stepY = [&] {
    const int target = here + dy * kGridSize;
    if (static_cast<unsigned>(y + dy) > static_cast<unsigned>(kLastCell) || cells[target] != 0) {
      grain.vy *= kBounce;
      stepsY = 0;
      return;
    }
    cells[target] = occupant;
    cells[here] = 0;
    here = target;
    y += dy;
    --stepsY;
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
  bool moved = false;

  auto stepX = [&] {
    const int dx = grain.vx > 0.0f ? 1 : -1;
    const int here = y * kGridSize + x;
    if (static_cast<unsigned>(x + dx) > static_cast<unsigned>(kLastCell) || cells[here + dx] != 0) {
      grain.vx *= kBounce;
      return;
    }
    cells[here + dx] = occupant;
    cells[here] = 0;
    x += dx;
    moved = true;
  };
  auto stepY = [&] {
    const int dy = grain.vy > 0.0f ? 1 : -1;
    const int here = y * kGridSize + x;
    const int target = here + dy * kGridSize;
    if (static_cast<unsigned>(y + dy) > static_cast<unsigned>(kLastCell) || cells[target] != 0) {
      grain.vy *= kBounce;
      return;
    }
    cells[target] = occupant;
    cells[here] = 0;
    y += dy;
    moved = true;
  };

  if (speedX >= 2.0 && speedY < 2.0) {  // stepsX (2) > stepsY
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

inline void moveOne(int index, Grain& grain, double gravityX, double gravityY) {
  const double vx = (static_cast<double>(grain.vx) + gravityX) * kVelocityKeep;
  const double vy = (static_cast<double>(grain.vy) + gravityY) * kVelocityKeep;
  grain.vx = static_cast<float>(vx);
  grain.vy = static_cast<float>(vy);
  // Budgets come from the double results, before the float32 rounding.
  const double speedX = std::fabs(vx);
  const double speedY = std::fabs(vy);
  if (speedX < 2.0 && speedY < 2.0) {
    return;  // both budgets at most 1: no step
  }
  if (speedX < 3.0 && speedY < 3.0) {
    spendSmallBudgets(index, grain, speedX, speedY);
  } else {
    spendBudgets(index, grain, stepBudget(vx), stepBudget(vy));
  }
}

}  // namespace

void moveGrain(int i, double gravityX, double gravityY) {
  moveOne(i, grains[i], gravityX, gravityY);
}

void moveGrains(double gravityX, double gravityY) {
  for (int i = 0; i < kGrainCount; ++i) {
    moveOne(i, grains[i], gravityX, gravityY);
  }
}
