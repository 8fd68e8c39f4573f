// The simulation clock and gravity driver: slaves the sand to the music
// position in fixed 10 ms ticks, pulses the camera on every 2107 ms beat and
// swings the steering target of gravity between 8 and 92 s. Owns SimState,
// which only this module writes and the scene reads.
#pragma once

#include <cstdint>

constexpr int32_t kTickMs = 10;
constexpr int32_t kBeatMs = 2107;
constexpr int32_t kLoopResetMs = 30000;
constexpr int32_t kSteerStartMs = 8000;
constexpr int32_t kBeatEndMs = 92000;
constexpr double kZoomPulse = 0.5;
constexpr double kZoomDecay = 0.98;
constexpr double kSteerBlend = 0.01;
constexpr double kAngleUnit = 0.001;  // radians per milliradian
constexpr double kGravityStrength = 1.5;

// SimState.
extern int32_t simTimeMs;     // ms, start time of the next tick
extern int32_t beatIndex;     // last beat handled, -1 for none yet
extern float zoomPulse;       // view distance pulled towards the viewer
extern float targetAngle;     // milliradians, steering target
extern float smoothedAngle;   // milliradians, low-passed target: the gravity direction

// Puts SimState back to its start values.
void resetSimState();

// Runs ticks until simTimeMs has caught up with the music time (ms).
void advanceSimulation(int32_t musicTimeMs);
