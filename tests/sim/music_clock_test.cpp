// tests/sim/music_clock_test.cpp -- the music clock: ticks, beats, steering,
// loop restarts and the gravity each tick hands to the grain movement.
#include "sim/music_clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/grain_field.h"
#include "sim/grain_movement.h"
#include "tests/sim/sim_fixtures.h"

namespace {

struct FieldCopy {
  Grain grains[kGrainCount];
  GrainGrid grid;
};

void save(FieldCopy& copy) {
  std::memcpy(copy.grains, grains, sizeof grains);
  copy.grid = grainGrid;
}

void restore(const FieldCopy& copy) {
  std::memcpy(grains, copy.grains, sizeof grains);
  grainGrid = copy.grid;
}

bool fieldEquals(const FieldCopy& copy) {
  return std::memcmp(copy.grains, grains, sizeof grains) == 0 &&
         std::memcmp(&copy.grid, &grainGrid, sizeof grainGrid) == 0;
}

// zoomPulse after `ticks` decays of a fresh pulse, carried in double.
float decayedPulse(int ticks) {
  double zoom = 0.5;
  for (int k = 0; k < ticks; ++k) {
    zoom *= 0.98;
  }
  return static_cast<float>(zoom);
}

class MusicClockTest : public ::testing::Test {
 protected:
  void SetUp() override { buildTestField(); }
};

TEST_F(MusicClockTest, NoTickUntilTheMusicAdvances) {
  FieldCopy start;
  save(start);
  advanceSimulation(0);
  advanceSimulation(-5);
  EXPECT_EQ(simTimeMs, 0);
  EXPECT_EQ(beatIndex, -1);
  EXPECT_EQ(zoomPulse, 0.0f);
  EXPECT_EQ(targetAngle, 0.0f);
  EXPECT_EQ(smoothedAngle, 0.0f);
  EXPECT_TRUE(fieldEquals(start));
}

TEST_F(MusicClockTest, MusicTime25RunsThreeTicksWithBeatZeroAndStraightDownGravity) {
  FieldCopy start;
  save(start);
  advanceSimulation(25);
  EXPECT_EQ(simTimeMs, 30);
  EXPECT_EQ(beatIndex, 0);
  // Carried in double across the call: rounding after each tick would give
  // another float.
  EXPECT_EQ(zoomPulse, static_cast<float>(0.5 * 0.98 * 0.98 * 0.98));
  EXPECT_NE(zoomPulse, static_cast<float>(static_cast<float>(0.49f * 0.98) * 0.98));
  EXPECT_NEAR(zoomPulse, 0.470596, 1e-7);
  EXPECT_EQ(targetAngle, 0.0f);
  EXPECT_EQ(smoothedAngle, 0.0f);

  FieldCopy clocked;
  save(clocked);
  restore(start);
  for (int tick = 0; tick < 3; ++tick) {
    moveGrains(0.0, 1.5);
  }
  EXPECT_TRUE(fieldEquals(clocked));
}

struct BeatRecord {
  int beat;
  int tickStart;
  float targetChange;
  float zoomAfter;
  float zoomBefore;
};

// One tick per call from the start until `endMs`, noting every beat.
std::vector<BeatRecord> recordBeats(int32_t endMs) {
  std::vector<BeatRecord> beats;
  while (simTimeMs < endMs) {
    const int32_t t = simTimeMs;
    const int32_t beatBefore = beatIndex;
    const float targetBefore = targetAngle;
    const float zoomBefore = zoomPulse;
    advanceSimulation(t + 1);
    EXPECT_EQ(simTimeMs, t + 10);
    if (beatIndex != beatBefore) {
      EXPECT_EQ(beatIndex, beatBefore + 1) << "at " << t;
      beats.push_back({beatIndex, t, targetAngle - targetBefore, zoomPulse, zoomBefore});
    } else {
      EXPECT_EQ(targetAngle, targetBefore) << "at " << t;
    }
  }
  return beats;
}

TEST_F(MusicClockTest, OnePassFollowsTheBeatSchedule) {
  const std::vector<BeatRecord> beats = recordBeats(100000);
  ASSERT_EQ(beats.size(), 48u);  // 100000 / 2107 = 47.46: beats 0..47

  for (const BeatRecord& record : beats) {
    // The first tick whose start is at least the beat's time.
    const int due = (kBeatMs * record.beat + 9) / 10 * 10;
    EXPECT_EQ(record.tickStart, due) << "beat " << record.beat;
    if (record.beat <= 43) {
      EXPECT_EQ(record.zoomAfter, 0.49f) << "beat " << record.beat;
    } else {
      EXPECT_EQ(record.zoomAfter, static_cast<float>(record.zoomBefore * 0.98));
      EXPECT_EQ(record.targetChange, 0.0f) << "beat " << record.beat;
    }
    if (record.beat < 4) {
      EXPECT_EQ(record.targetChange, 0.0f) << "beat " << record.beat;
    }
  }

  struct Row {
    int beat;
    int tickStart;
    float targetChange;
  };
  const Row rows[] = {{0, 0, 0},        {1, 2110, 0},       {2, 4220, 0},      {3, 6330, 0},
                      {4, 8430, 2387},  {5, 10540, 2998},   {6, 12650, -2268}, {7, 14750, -2463},
                      {8, 16860, 1733}, {43, 90610, -2866}, {44, 92710, 0},    {45, 94820, 0}};
  for (const Row& row : rows) {
    const BeatRecord& record = beats[row.beat];
    EXPECT_EQ(record.tickStart, row.tickStart) << "beat " << row.beat;
    EXPECT_EQ(record.targetChange, row.targetChange) << "beat " << row.beat;
  }
  EXPECT_EQ(targetAngle, -674.0f);  // the 40 steering beats of one pass
  EXPECT_EQ(beatIndex, 47);
}

TEST_F(MusicClockTest, SteeringWindowIsOpenOnlyStrictlyInside8000To92000) {
  struct Row {
    int32_t tickStart;
    int32_t beatBefore;  // the tick handles beat beatBefore + 1
    float targetChange;
    bool pulses;
  };
  const Row rows[] = {
      {8000, 2, 0.0f, true},        // beat 3 at the window's start: pulse only
      {8010, 2, -2348.0f, true},    // beat 3, mod 4 is 3: (8010 x 578) mod 1341 + 1700
      {8010, -1, 2348.0f, true},    // beat 0 late, mod 4 is 0
      {91990, 42, -2611.0f, true},  // beat 43, last tick inside
      {92000, 42, 0.0f, false},     // at the end: counts only
  };
  for (const Row& row : rows) {
    resetSimState();
    simTimeMs = row.tickStart;
    beatIndex = row.beatBefore;
    targetAngle = 100.0f;
    zoomPulse = 0.25f;
    advanceSimulation(row.tickStart + 10);
    EXPECT_EQ(beatIndex, row.beatBefore + 1) << row.tickStart;
    EXPECT_EQ(targetAngle, 100.0f + row.targetChange) << row.tickStart;
    EXPECT_EQ(zoomPulse, static_cast<float>((row.pulses ? 0.5 : 0.25) * 0.98)) << row.tickStart;
  }
}

TEST_F(MusicClockTest, MusicFarBehindRestartsTheClockButKeepsAnglesAndSand) {
  simTimeMs = 150000;
  beatIndex = 71;
  targetAngle = 2000.0f;
  smoothedAngle = 1000.0f;
  zoomPulse = 0.25f;
  FieldCopy start;
  save(start);

  advanceSimulation(40);  // 40 < 150000 - 30000
  EXPECT_EQ(simTimeMs, 40);
  EXPECT_EQ(beatIndex, 0);
  EXPECT_EQ(targetAngle, 2000.0f);
  EXPECT_EQ(zoomPulse, decayedPulse(4));

  // Ticks 0, 10, 20 and 30, each smoothing from the angle the last one stored
  // and pulling the sand along sin and float-rounded cos of it.
  FieldCopy clocked;
  save(clocked);
  restore(start);
  float smoothed = 1000.0f;
  for (int tick = 0; tick < 4; ++tick) {
    smoothed = static_cast<float>(2000.0 * 0.01 + smoothed * 0.99);
    const double angle = smoothed * 0.001;
    moveGrains(1.5 * std::sin(angle), 1.5 * static_cast<float>(std::cos(angle)));
  }
  EXPECT_EQ(smoothedAngle, smoothed);
  EXPECT_TRUE(fieldEquals(clocked));

  // The comparison above is fine enough to tell the cos rounding.
  restore(start);
  smoothed = 1000.0f;
  for (int tick = 0; tick < 4; ++tick) {
    smoothed = static_cast<float>(2000.0 * 0.01 + smoothed * 0.99);
    moveGrains(1.5 * std::sin(smoothed * 0.001), 1.5 * std::cos(smoothed * 0.001));
  }
  EXPECT_FALSE(fieldEquals(clocked));
}

TEST_F(MusicClockTest, MusicExactly30000BehindNeitherRestartsNorTicks) {
  simTimeMs = 150000;
  beatIndex = 71;
  FieldCopy start;
  save(start);
  advanceSimulation(120000);
  EXPECT_EQ(simTimeMs, 150000);
  EXPECT_EQ(beatIndex, 71);
  EXPECT_TRUE(fieldEquals(start));
}

TEST_F(MusicClockTest, OneCallCatchesUpAWholeSecondOneBeatPerTick) {
  // Ten beats are due at 20000 ms when none has been handled yet.
  simTimeMs = 20000;
  FieldCopy start;
  save(start);
  advanceSimulation(21000);
  EXPECT_EQ(simTimeMs, 21000);
  EXPECT_EQ(beatIndex, 9);
  EXPECT_EQ(zoomPulse, decayedPulse(91));  // beat 9 in the tenth of 100 ticks
  const float target = targetAngle;
  const float smoothed = smoothedAngle;
  FieldCopy oneCall;
  save(oneCall);

  // The same ticks one per call: a beat in each of the first ten.
  restore(start);
  resetSimState();
  simTimeMs = 20000;
  for (int tick = 0; tick < 100; ++tick) {
    advanceSimulation(simTimeMs + 1);
    EXPECT_EQ(beatIndex, tick < 10 ? tick : 9);
  }
  EXPECT_EQ(targetAngle, target);
  EXPECT_EQ(smoothedAngle, smoothed);
  EXPECT_TRUE(fieldEquals(oneCall));
  // Beats 0..9 all steer at 20000 + 10b: + + - - + + - - + +.
  double expected = 0;
  for (int b = 0; b < 10; ++b) {
    const double change = (20000 + 10 * b) * 578 % 1341 + 1700;
    expected += b % 4 < 2 ? change : -change;
  }
  EXPECT_EQ(target, static_cast<float>(expected));
}

TEST_F(MusicClockTest, ExtremeMusicTimesNeitherOverflowNorWrap) {
  FieldCopy start;
  save(start);
  advanceSimulation(INT32_MIN);
  EXPECT_EQ(simTimeMs, 0);
  EXPECT_EQ(beatIndex, -1);

  simTimeMs = 150000;
  beatIndex = 71;
  advanceSimulation(INT32_MIN);
  EXPECT_EQ(simTimeMs, 0);
  EXPECT_EQ(beatIndex, -1);
  EXPECT_TRUE(fieldEquals(start));

  // At the top of the range the clock stops at its last whole tick instead
  // of wrapping, and stays there.
  simTimeMs = 2147483600;
  beatIndex = 2147483600 / kBeatMs;
  advanceSimulation(INT32_MAX);
  EXPECT_EQ(simTimeMs, 2147483640);
  FieldCopy stopped;
  save(stopped);
  advanceSimulation(INT32_MAX);
  EXPECT_EQ(simTimeMs, 2147483640);
  EXPECT_TRUE(fieldEquals(stopped));
}

}  // namespace
