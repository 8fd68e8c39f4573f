// sim/music_clock.cpp -- runs the 10 ms ticks that keep the sand on the music.
#include "sim/music_clock.h"

#include <cmath>

#include "sim/grain_movement.h"

int32_t simTimeMs = 0;
int32_t beatIndex = -1;
float zoomPulse = 0.0f;
float targetAngle = 0.0f;
float smoothedAngle = 0.0f;

namespace {

// The last start time whose tick still ends inside int32: the clock stops
// there instead of wrapping when the music time sits at the top of the range.
constexpr int32_t kLastTickStartMs = INT32_MAX - kTickMs;
constexpr double kSteerKeep = 0.99;  // weight of the old smoothedAngle

// zoomPulse and targetAngle as one call of advanceSimulation carries them in
// double precision from tick to tick; stored as float32 after its last tick.
struct CarriedState {
  double zoom;
  double target;
};

// (t * 578) mod 1341 + 1700 milliradians; 64-bit so that no t can overflow.
double steeringChange(int32_t t) {
  return static_cast<double>(int64_t{t} * 578 % 1341 + 1700);
}

void handleBeat(int32_t t, CarriedState& carried) {
  if (t / kBeatMs <= beatIndex) {
    return;
  }
  const int32_t beat = ++beatIndex;
  if (t > kSteerStartMs && t < kBeatEndMs) {
    // Two beats one way, the next two the other (beat & 3 is beat mod 4).
    carried.target += (beat & 3) < 2 ? steeringChange(t) : -steeringChange(t);
  }
  if (t < kBeatEndMs) {
    carried.zoom = kZoomPulse;
  }
}

void simulationTick(CarriedState& carried) {
  const int32_t t = simTimeMs;
  handleBeat(t, carried);
  carried.zoom *= kZoomDecay;
  simTimeMs = t + kTickMs;
  smoothedAngle = static_cast<float>(carried.target * kSteerBlend +
                                     static_cast<double>(smoothedAngle) * kSteerKeep);
  // Angle 0 pulls towards increasing rows; a positive angle towards increasing columns.
  const double angle = static_cast<double>(smoothedAngle) * kAngleUnit;
  const double gravityX = kGravityStrength * std::sin(angle);
  const double gravityY =
      kGravityStrength * static_cast<double>(static_cast<float>(std::cos(angle)));
  moveGrains(gravityX, gravityY);
}

}  // namespace

void resetSimState() {
  simTimeMs = 0;
  beatIndex = -1;
  zoomPulse = 0.0f;
  targetAngle = 0.0f;
  smoothedAngle = 0.0f;
}

void advanceSimulation(int32_t musicTimeMs) {
  // 64-bit: simTimeMs - 30000 must not wrap for any clock value.
  if (int64_t{musicTimeMs} < int64_t{simTimeMs} - kLoopResetMs) {
    // The music has started over; the angles, the pulse and the sand carry on.
    simTimeMs = 0;
    beatIndex = -1;
  }
  if (simTimeMs >= musicTimeMs || simTimeMs > kLastTickStartMs) {
    return;
  }
  CarriedState carried{zoomPulse, targetAngle};
  while (simTimeMs < musicTimeMs && simTimeMs <= kLastTickStartMs) {
    simulationTick(carried);
  }
  zoomPulse = static_cast<float>(carried.zoom);
  targetAngle = static_cast<float>(carried.target);
}
