// tests/sim/baseline_movement.cpp -- the movement rules exactly as written.
#include "tests/sim/baseline_movement.h"

#include <cmath>

#include "sim/grain_movement.h"

namespace {

// Takes one step for grain i along one axis. If the target cell is past the 0..159 edge or already
// occupied, that axis's velocity is scaled by kBounce and its remaining budget is set to zero.
// Otherwise the grain moves to the target cell and the budget drops by one.
void baselineAxisStep(Grain* field, GrainGrid& grid, int i, bool alongX, int& steps) {
  Grain& grain = field[i];
  const float v = alongX ? grain.vx : grain.vy;
  const int direction = v > 0 ? 1 : -1;
  const int targetX = alongX ? grain.x + direction : grain.x;
  const int targetY = alongX ? grain.y : grain.y + direction;
  const bool outside = targetX < 0 || targetX > 159 || targetY < 0 || targetY > 159;
  if (outside || grid.cells[targetY][targetX] != 0) {
    if (alongX) {
      grain.vx = static_cast<float>(static_cast<double>(grain.vx) * static_cast<double>(kBounce));
    } else {
      grain.vy = static_cast<float>(static_cast<double>(grain.vy) * static_cast<double>(kBounce));
    }
    steps = 0;
    return;
  }
  // Cells hold the grain index plus one, so grain 0 is stored as 1 and 0 means empty. The new cell
  // is written before the old one is cleared.
  grid.cells[targetY][targetX] = i + 1;
  grid.cells[grain.y][grain.x] = 0;
  grain.x = targetX;
  grain.y = targetY;
  --steps;
}

void baselineMoveGrain(Grain* field, GrainGrid& grid, int i, double gravityX, double gravityY) {
  Grain& grain = field[i];
  const double vx = (grain.vx + gravityX) * kVelocityKeep;
  const double vy = (grain.vy + gravityY) * kVelocityKeep;
  grain.vx = static_cast<float>(vx);
  grain.vy = static_cast<float>(vy);
  // Budgets are truncated from the unrounded double velocities, not from the floats just stored.
  int stepsX = static_cast<int>(std::fabs(vx));
  int stepsY = static_cast<int>(std::fabs(vy));
  for (;;) {
    // The loop stops once both budgets are at most 1, so a last single step is never taken: a
    // budget of 3 moves two cells.
    if (stepsX <= 1 && stepsY <= 1) {
      break;
    }
    // When the budgets are equal, y steps first.
    if (stepsX > stepsY) {
      baselineAxisStep(field, grid, i, true, stepsX);
      if (stepsY >= 1) {
        baselineAxisStep(field, grid, i, false, stepsY);
      }
    } else {
      baselineAxisStep(field, grid, i, false, stepsY);
      if (stepsX >= 1) {
        baselineAxisStep(field, grid, i, true, stepsX);
      }
    }
  }
}

}  // namespace

void baselineMoveGrains(Grain* field, GrainGrid& grid, double gravityX, double gravityY) {
  for (int i = 0; i < kGrainCount; ++i) {
    baselineMoveGrain(field, grid, i, gravityX, gravityY);
  }
}
