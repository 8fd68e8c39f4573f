// sim/grain_movement.cpp -- moves every grain one tick on the live grid.
#include "sim/grain_movement.h"

#include <cmath>
#include <cstdint>

#include "sim/grain_field.h"

namespace {

constexpr int kLastCell = kGridSize - 1;
constexpr int32_t kMaxBudget = INT32_MAX;

// Whole cells of |v|, truncated. Real velocities stay far below the int32
// range; a larger one saturates (the grid's edge stops it long before), and
// a NaN velocity takes no step.
int32_t stepBudget(double v) {
  const double speed = std::fabs(v);
  if (speed < 2147483648.0) {
    return static_cast<int32_t>(speed);
  }
  return speed >= 2147483648.0 ? kMaxBudget : 0;
}

// Spends the step budgets of grain `index`: x and y steps alternately, the
// axis with the larger budget first, until both budgets are at most 1. A step
// into the grid's edge or an occupied cell bounces that axis and ends its budget.
void spendBudgets(int index, Grain& grain, int32_t stepsX, int32_t stepsY) {
  int32_t* const cells = &grainGrid.cells[0][0];
  const int32_t occupant = index + 1;
  // Velocities change sign only on a bounce, which also ends that axis's
  // budget, so each axis keeps one direction for the whole tick.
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

}  // namespace

void moveGrain(int i, double gravityX, double gravityY) {
  Grain& grain = grains[i];
  const double vx = (static_cast<double>(grain.vx) + gravityX) * kVelocityKeep;
  const double vy = (static_cast<double>(grain.vy) + gravityY) * kVelocityKeep;
  grain.vx = static_cast<float>(vx);
  grain.vy = static_cast<float>(vy);
  // Budgets of at most 1 take no step: most grains of a settled pile, most ticks.
  if (std::fabs(vx) < 2.0 && std::fabs(vy) < 2.0) {
    return;
  }
  // Budgets come from the double results, before the float32 rounding.
  spendBudgets(i, grain, stepBudget(vx), stepBudget(vy));
}

void moveGrains(double gravityX, double gravityY) {
  for (int i = 0; i < kGrainCount; ++i) {
    moveGrain(i, gravityX, gravityY);
  }
}
