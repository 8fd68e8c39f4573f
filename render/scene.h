// Scene drawing: the one-time GL state, and once per frame the grains as short
// coloured lines through a thin box, the box in blue and again in black,
// spun by the millisecond timer, rolled with gravity and pushed by the beat.
#pragma once

#include <cstdint>

constexpr float kCellSize = 0.00625f;  // 1/160: model units per grid cell
constexpr float kBoxHalfSize = 0.5f;
constexpr float kBoxHalfDepth = 0.1f;
constexpr int kBoxVertexCount = 24;

// The box's twelve edges as GL_LINES, x y z per vertex.
extern const float boxEdgeVertices[kBoxVertexCount * 3];

void setupGlState(int width, int height);
void drawScene();

// Geometry and angles, free of GL so they test as plain functions.
void writeGrainVertices(float* vertices);      // from the grains' cells
float yawDegrees(uint32_t ticks);             // 36 degrees per second of timer
float rollDegrees(float smoothedAngle);       // turns gravity to point down the screen
