// tests/sim/grain_movement_test.cpp -- grain movement: velocity update, step
// budgets and their order, bounces on grains and edges, index order on the
// live grid, and the grid invariant over a long run.
#include "sim/grain_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sim/grain_field.h"
#include "sim/music_clock.h"
#include "tests/sim/baseline_movement.h"
#include "tests/sim/sim_fixtures.h"

namespace {

// A velocity that step 1 (no gravity) turns into `steps` whole cells plus a
// half, in the direction of `sign`.
float velocityFor(int steps, int sign) {
  return static_cast<float>(sign * (steps + 0.5) / 0.9);
}

// What step 1 leaves without gravity and without a bounce.
float dampened(float v) {
  return static_cast<float>(v * 0.9);
}

int occupiedCells() {
  int occupied = 0;
  for (const auto& row : grainGrid.cells) {
    for (int32_t cell : row) {
      occupied += cell != 0;
    }
  }
  return occupied;
}

class GrainMovementTest : public ::testing::Test {
 protected:
  void SetUp() override { clearGrid(); }
};

TEST_F(GrainMovementTest, FreeFallSpeedsUpAndMovesRowsPerTick) {
  placeGrain(0, 80, 0, 0.0f, 0.0f);
  const int rowsPerTick[] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 8, 8};
  const float speeds[] = {1.35f, 2.565f, 3.6585f, 4.64265f, 5.528385f};
  int row = 0;
  for (int tick = 0; tick < 12; ++tick) {
    moveGrain(0, 0.0, 1.5);
    row += rowsPerTick[tick];
    EXPECT_EQ(grains[0].y, row) << "tick " << tick + 1;
    EXPECT_EQ(grains[0].x, 80);
    EXPECT_EQ(grains[0].vx, 0.0f);
    if (tick < 5) {
      EXPECT_FLOAT_EQ(grains[0].vy, speeds[tick]) << "tick " << tick + 1;
    }
  }
  EXPECT_EQ(grainGrid.cells[row][80], 1);
  EXPECT_EQ(occupiedCells(), 1);
}

TEST_F(GrainMovementTest, RestingGrainTriesAStepEverySecondTickAndStays) {
  placeGrain(0, 80, 100, 0.0f, 0.0f);
  placeGrain(1, 80, 101, 0.0f, 0.0f);  // the obstacle, not moved here
  GrainGrid before = grainGrid;
  const float speeds[] = {1.35f, -0.12825f, 1.234575f, 2.4611175f * -0.05f};
  for (int tick = 0; tick < 20; ++tick) {
    moveGrain(0, 0.0, 1.5);
    if (tick < 4) {
      EXPECT_FLOAT_EQ(grains[0].vy, speeds[tick]) << "tick " << tick + 1;
    }
    // Odd ticks gather speed below 2; even ones try a step and bounce.
    if (tick % 2 == 0) {
      EXPECT_GT(grains[0].vy, 1.0f);
      EXPECT_LT(grains[0].vy, 2.0f);
    } else {
      EXPECT_LT(grains[0].vy, 0.0f);
    }
  }
  EXPECT_EQ(grains[0].x, 80);
  EXPECT_EQ(grains[0].y, 100);
  EXPECT_EQ(std::memcmp(&before, &grainGrid, sizeof before), 0);
}

TEST_F(GrainMovementTest, FreeTravelFollowsTheBudgets) {
  struct Row {
    int stepsX, stepsY, signX, signY;
    int movedX, movedY;
  };
  const Row rows[] = {
      {0, 0, 1, 1, 0, 0},   {1, 1, 1, 1, 0, 0},   {2, 0, 1, 1, 1, 0},     {3, 0, 1, 1, 2, 0},
      {3, 1, 1, 1, 2, 1},   {9, 3, 1, 1, 8, 3},   {9, 9, 1, 1, 8, 8},     {9, 8, 1, 1, 8, 8},
      {8, 9, 1, 1, 8, 8},   {2, 1, 1, 1, 1, 1},   {1, 2, 1, 1, 1, 1},     {0, 5, -1, -1, 0, -4},
      {5, 3, -1, 1, -4, 3}, {1, 7, 1, -1, 1, -6}, {2, 2, -1, -1, -1, -1},
  };
  for (const Row& row : rows) {
    clearGrid();
    const float vx = velocityFor(row.stepsX, row.signX);
    const float vy = velocityFor(row.stepsY, row.signY);
    placeGrain(0, 80, 80, vx, vy);
    moveGrain(0, 0.0, 0.0);
    const int x = 80 + row.movedX;
    const int y = 80 + row.movedY;
    SCOPED_TRACE(::testing::Message() << "budgets " << row.stepsX << ", " << row.stepsY);
    EXPECT_EQ(grains[0].x, x);
    EXPECT_EQ(grains[0].y, y);
    EXPECT_EQ(grains[0].vx, dampened(vx));  // nothing bounced
    EXPECT_EQ(grains[0].vy, dampened(vy));
    EXPECT_EQ(grainGrid.cells[y][x], 1);
    EXPECT_EQ(occupiedCells(), 1);
  }
}

TEST_F(GrainMovementTest, BlockedStepsBounceOneAxisAndLeaveTheOtherItsBudget) {
  struct Row {
    const char* what;
    int stepsX, stepsY;
    int blockerX, blockerY;  // relative to the grain's start
    int movedX, movedY;
    bool bouncedX, bouncedY;
    float speedX = 0.0f;  // after step 1, when not budget + 0.5
    float speedY = 0.0f;
  };
  const Row rows[] = {
      // An x step first, then y, then x: the y step meets the blocker.
      {"x, y, x", 3, 1, 1, 1, 2, 0, false, true},
      {"y, x, y", 1, 3, 1, 1, 0, 2, true, false},
      // Equal budgets start with y, so a blocker on the x-first path is never met.
      {"tie goes y first", 3, 3, 1, 0, 2, 2, false, false},
      // Equal budgets, though x is the faster: still y first.
      {"tie by budget, not speed", 2, 2, 1, 0, 1, 1, false, false, 2.9f, 2.1f},
      {"x blocked, y goes on", 5, 3, 1, 0, 0, 2, true, false},
      {"y blocked, x goes on", 3, 5, 0, 1, 2, 0, false, true},
      {"only a bounce", 2, 0, 1, 0, 0, 0, true, false},
      {"only a bounce on y", 0, 4, 0, 1, 0, 0, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clearGrid();
    const float vx = row.speedX > 0 ? row.speedX / 0.9f : velocityFor(row.stepsX, 1);
    const float vy = row.speedY > 0 ? row.speedY / 0.9f : velocityFor(row.stepsY, 1);
    placeGrain(1, 80 + row.blockerX, 80 + row.blockerY, 0.0f, 0.0f);
    placeGrain(0, 80, 80, vx, vy);
    const GrainGrid before = grainGrid;
    moveGrain(0, 0.0, 0.0);
    EXPECT_EQ(grains[0].x, 80 + row.movedX);
    EXPECT_EQ(grains[0].y, 80 + row.movedY);
    EXPECT_EQ(grains[0].vx, row.bouncedX ? dampened(vx) * kBounce : dampened(vx));
    EXPECT_EQ(grains[0].vy, row.bouncedY ? dampened(vy) * kBounce : dampened(vy));
    EXPECT_EQ(grainGrid.cells[grains[0].y][grains[0].x], 1);
    EXPECT_EQ(grainGrid.cells[80 + row.blockerY][80 + row.blockerX], 2);
    EXPECT_EQ(occupiedCells(), 2);
    if (row.movedX == 0 && row.movedY == 0) {
      EXPECT_EQ(std::memcmp(&before, &grainGrid, sizeof before), 0);
    }
  }
}

// A gravity that step 1 turns into exactly `speed` for a grain at rest.
double gravityGiving(double speed) {
  double gravity = speed / kVelocityKeep;
  for (int tries = 0; tries < 16 && gravity * kVelocityKeep != speed; ++tries) {
    gravity = std::nextafter(gravity, gravity * kVelocityKeep < speed ? 10.0 : 0.0);
  }
  EXPECT_EQ(gravity * kVelocityKeep, speed);
  return gravity;
}

TEST_F(GrainMovementTest, BudgetsComeFromTheUnroundedVelocity) {
  // Each of these just-below speeds is stored as the whole number above it.
  const double justBelow1 = std::nextafter(1.0, 0.0);
  const double justBelow2 = std::nextafter(2.0, 0.0);
  const double justBelow4 = std::nextafter(4.0, 0.0);
  struct Row {
    double speedX, speedY;
    int movedX, movedY;
  };
  // Speeds at and just below whole numbers: budgets 2 and 1, 3, 4 and 3;
  // then x steps first and y has a budget of 1 or 0, then the other way round.
  const Row rows[] = {
      {0.0, 2.0, 0, 1}, {0.0, justBelow2, 0, 0}, {justBelow2, 0.0, 0, 0}, {3.0, 0.0, 2, 0},
      {0.0, 4.0, 0, 3}, {0.0, justBelow4, 0, 2}, {2.0, 1.0, 1, 1},        {2.0, justBelow1, 1, 0},
      {1.0, 2.0, 1, 1}, {justBelow1, 2.0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.speedX << ", " << row.speedY);
    clearGrid();
    placeGrain(0, 80, 80, 0.0f, 0.0f);
    moveGrain(0, gravityGiving(row.speedX), gravityGiving(row.speedY));
    EXPECT_EQ(grains[0].x, 80 + row.movedX);
    EXPECT_EQ(grains[0].y, 80 + row.movedY);
    EXPECT_EQ(grains[0].vx, static_cast<float>(row.speedX));
    EXPECT_EQ(grains[0].vy, static_cast<float>(row.speedY));
  }
}

TEST_F(GrainMovementTest, BounceScalesTheStoredFloatBySinglePrecision) {
  // -0.05f times the float32 velocity, not the double one nor -0.05, on
  // both axes, for small budgets and large ones.
  for (int k = 0; k < 64; ++k) {
    const float speed = 2.5f + k * 0.173f;
    const double gravity = 0.01 + k * 0.0173;
    const float stepOne = static_cast<float>((speed + gravity) * kVelocityKeep);
    clearGrid();
    placeGrain(0, 159, 159, speed, speed);
    moveGrain(0, gravity, gravity);
    ASSERT_EQ(grains[0].vx, stepOne * -0.05f) << "speed " << speed;
    ASSERT_EQ(grains[0].vy, stepOne * -0.05f) << "speed " << speed;
  }
}

TEST_F(GrainMovementTest, EveryEdgeBouncesLikeAnOccupiedCell) {
  struct Row {
    int x, y;
    float vx, vy;
    float bouncedVx, bouncedVy;
  };
  // 5 cells per tick becomes 4.5 (budget 4); the first step is blocked.
  const Row rows[] = {
      {159, 80, 5.0f, 0.0f, -0.225f, 0.0f},
      {0, 80, -5.0f, 0.0f, 0.225f, 0.0f},
      {80, 159, 0.0f, 5.0f, 0.0f, -0.225f},
      {80, 0, 0.0f, -5.0f, 0.0f, 0.225f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "at " << row.x << ", " << row.y);
    clearGrid();
    placeGrain(0, row.x, row.y, row.vx, row.vy);
    moveGrain(0, 0.0, 0.0);
    EXPECT_EQ(grains[0].x, row.x);
    EXPECT_EQ(grains[0].y, row.y);
    EXPECT_FLOAT_EQ(grains[0].vx, row.bouncedVx);
    EXPECT_FLOAT_EQ(grains[0].vy, row.bouncedVy);
    EXPECT_EQ(grainGrid.cells[row.y][row.x], 1);
    EXPECT_EQ(occupiedCells(), 1);
  }
}

TEST_F(GrainMovementTest, LargeBudgetRunsToTheEdgeAndDropsTheRest) {
  placeGrain(0, 100, 30, 100.0f, 0.0f);  // budget 90
  moveGrain(0, 0.0, 0.0);
  EXPECT_EQ(grains[0].x, 159);
  EXPECT_EQ(grains[0].y, 30);
  EXPECT_FLOAT_EQ(grains[0].vx, -4.5f);
  EXPECT_EQ(grainGrid.cells[30][159], 1);
  EXPECT_EQ(occupiedCells(), 1);
}

TEST_F(GrainMovementTest, VelocitiesBeyondAnyBudgetStaySafe) {
  // Far beyond the int32 range the budget saturates; the edge still stops the grain.
  placeGrain(0, 100, 30, -3.0e38f, std::numeric_limits<float>::infinity());
  moveGrain(0, 0.0, 0.0);
  EXPECT_EQ(grains[0].x, 0);
  EXPECT_EQ(grains[0].y, 159);
  EXPECT_GT(grains[0].vx, 0.0f);
  EXPECT_EQ(grains[0].vy, -std::numeric_limits<float>::infinity());
  // A NaN velocity takes no step.
  clearGrid();
  placeGrain(0, 100, 30, std::nanf(""), 0.0f);
  moveGrain(0, 0.0, 0.0);
  EXPECT_EQ(grains[0].x, 100);
  EXPECT_EQ(grainGrid.cells[30][100], 1);
  EXPECT_EQ(occupiedCells(), 1);
}

TEST_F(GrainMovementTest, LowerIndexMovesFirstOnTheLiveGrid) {
  // Head-on: grain 0 reaches column 12 first, grain 1 stops at 13 and bounces.
  parkGrainsFrom(2);
  placeGrain(0, 10, 50, velocityFor(3, 1), 0.0f);
  placeGrain(1, 14, 50, velocityFor(3, -1), 0.0f);
  moveGrains(0.0, 0.0);
  EXPECT_EQ(grains[0].x, 12);
  EXPECT_EQ(grains[1].x, 13);
  EXPECT_EQ(grains[0].vx, dampened(velocityFor(3, 1)));
  EXPECT_NEAR(grains[1].vx, 0.175, 1e-6);
  EXPECT_TRUE(gridMatchesGrains());

  // Same direction: grain 0 still sees grain 1 where the last tick left it.
  clearGrid();
  parkGrainsFrom(2);
  placeGrain(0, 10, 50, velocityFor(3, 1), 0.0f);
  placeGrain(1, 11, 50, velocityFor(3, 1), 0.0f);
  moveGrains(0.0, 0.0);
  EXPECT_EQ(grains[0].x, 10);
  EXPECT_LT(grains[0].vx, 0.0f);
  EXPECT_EQ(grains[1].x, 13);
  EXPECT_TRUE(gridMatchesGrains());
}

TEST_F(GrainMovementTest, GridStaysInStepWithTheGrainsOverALongRun) {
  buildTestField();
  ASSERT_TRUE(gridMatchesGrains());
  const GrainGrid start = grainGrid;
  // Through the lead-in and the first steering beats, checked every second.
  for (int32_t musicMs = 1000; musicMs <= 30000; musicMs += 1000) {
    advanceSimulation(musicMs);
    ASSERT_TRUE(gridMatchesGrains()) << "at " << musicMs << " ms";
  }
  EXPECT_NE(std::memcmp(&start, &grainGrid, sizeof start), 0);
}

// The gravity the clock's last tick handed to moveGrains, from the angle it
// left behind.
void lastTickGravity(double& gravityX, double& gravityY) {
  const double angle = static_cast<double>(smoothedAngle) * kAngleUnit;
  gravityX = kGravityStrength * std::sin(angle);
  gravityY = kGravityStrength * static_cast<double>(static_cast<float>(std::cos(angle)));
}

TEST_F(GrainMovementTest, MatchesThePlainRulesEveryTickWhileGravitySwings) {
  // From the start state (large budgets everywhere) through the lead-in and
  // the first steering beats to 60 s, the real mover and a plain
  // transcription of the rules must leave the same grains and grid each tick.
  buildTestField();
  static Grain expectedGrains[kGrainCount];
  static GrainGrid expectedGrid;
  std::memcpy(expectedGrains, grains, sizeof grains);
  expectedGrid = grainGrid;
  int differentTicks = 0;
  while (simTimeMs < 60000 && differentTicks < 3) {
    const int32_t tickStart = simTimeMs;
    advanceSimulation(tickStart + 1);  // exactly one tick
    ASSERT_EQ(simTimeMs, tickStart + kTickMs);
    double gravityX;
    double gravityY;
    lastTickGravity(gravityX, gravityY);
    baselineMoveGrains(expectedGrains, expectedGrid, gravityX, gravityY);
    const bool same = std::memcmp(expectedGrains, grains, sizeof grains) == 0 &&
                      std::memcmp(&expectedGrid, &grainGrid, sizeof grainGrid) == 0;
    EXPECT_TRUE(same) << "tick starting at " << tickStart << " ms";
    if (!same) {
      ++differentTicks;
      std::memcpy(expectedGrains, grains, sizeof grains);  // compare the next tick afresh
      expectedGrid = grainGrid;
    }
  }
  EXPECT_NE(smoothedAngle, 0.0f);  // gravity did swing
}

}  // namespace
