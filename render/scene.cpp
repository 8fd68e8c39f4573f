// render/scene.cpp -- the fixed GL state and the per-frame drawing of grains and box.
// Line state and draws go through lineGl:: (platform/line_gl.h): GL itself on
// the desktop, wide lines drawn as quads in the browser.
#include "render/scene.h"

#include <SDL_opengl.h>
#include <GL/glu.h>

#include <cstring>

#include "platform/frame_clock.h"
#include "platform/line_gl.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"

namespace {

constexpr float kGrainHalfDepth = 0.1f;  // each grain is a line through the box's depth
constexpr float kTurnsPerTick = 0.0001f;  // one turn every 10000 ms
constexpr double kRollDegreesPerMilliradian = 0.18 / 3.14;  // pi taken as 3.14
constexpr double kFixedAspect = 4.0 / 3.0;

void setModelview(double distance, float yaw, float roll) {
  lineGl::matrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, static_cast<float>(static_cast<double>(zoomPulse) - distance));
  glRotatef(yaw, 0, 1, 0);
  glRotatef(roll, 0, 0, 1);
}

void setProjection(double fieldOfViewDegrees) {
  lineGl::matrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fieldOfViewDegrees, kFixedAspect, 0.1, 1024);
}

}  // namespace

// One segment a row: the four depth edges, then the back and front faces.
const float boxEdgeVertices[kBoxVertexCount * 3] = {
    -0.5f, -0.5f, -0.1f, -0.5f, -0.5f, 0.1f,   //
    0.5f,  -0.5f, -0.1f, 0.5f,  -0.5f, 0.1f,   //
    -0.5f, 0.5f,  -0.1f, -0.5f, 0.5f,  0.1f,   //
    0.5f,  0.5f,  -0.1f, 0.5f,  0.5f,  0.1f,   //
    -0.5f, -0.5f, -0.1f, 0.5f,  -0.5f, -0.1f,  //
    -0.5f, -0.5f, -0.1f, -0.5f, 0.5f,  -0.1f,  //
    -0.5f, -0.5f, 0.1f,  0.5f,  -0.5f, 0.1f,   //
    -0.5f, -0.5f, 0.1f,  -0.5f, 0.5f,  0.1f,   //
    0.5f,  0.5f,  -0.1f, -0.5f, 0.5f,  -0.1f,  //
    0.5f,  0.5f,  -0.1f, 0.5f,  -0.5f, -0.1f,  //
    0.5f,  0.5f,  0.1f,  -0.5f, 0.5f,  0.1f,   //
    0.5f,  0.5f,  0.1f,  0.5f,  -0.5f, 0.1f,   //
};

void writeGrainVertices(float* vertices) {
  for (int g = 0; g < kGrainCount; ++g) {
    const float x = static_cast<float>(grains[g].x * static_cast<double>(kCellSize) - 0.5);
    const float y = static_cast<float>(grains[g].y * static_cast<double>(kCellSize) - 0.5);
    float* pair = vertices + 6 * g;
    pair[0] = x;
    pair[1] = y;
    pair[2] = -kGrainHalfDepth;
    pair[3] = x;
    pair[4] = y;
    pair[5] = kGrainHalfDepth;
  }
}

float yawDegrees(uint32_t ticks) {
  // The turns are rounded to single precision before they become degrees.
  const float turns = static_cast<float>(ticks * static_cast<double>(kTurnsPerTick));
  return static_cast<float>(turns * 360.0);
}

float rollDegrees(float smoothedAngle) {
  return static_cast<float>(smoothedAngle * kRollDegreesPerMilliradian + 180);
}

void setupGlState(int width, int height) {
  glShadeModel(GL_SMOOTH);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  lineGl::enable(GL_CULL_FACE);
  lineGl::enable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(0, 0, 0, 0);
  glViewport(0, 0, width, height);
  lineGl::matrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, static_cast<double>(width) / height, 0.1, 1024);
}

void drawScene() {
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  writeGrainVertices(lineVertices);
  const float yaw = yawDegrees(tickClock());

  setModelview(2, yaw, rollDegrees(smoothedAngle));
  lineGl::lineWidth(2);
  lineGl::vertexPointer(3, GL_FLOAT, 0, lineVertices);
  lineGl::colorPointer(4, GL_UNSIGNED_BYTE, 0, lineColors);
  lineGl::enableClientState(GL_VERTEX_ARRAY);
  lineGl::enableClientState(GL_COLOR_ARRAY);
  lineGl::drawArrays(GL_LINES, 0, kLineVertexCount);
  lineGl::disableClientState(GL_COLOR_ARRAY);

  // The box borrows the first 24 vertex slots: grains 0 to 11 are already
  // drawn and are rewritten at the start of the next frame.
  std::memcpy(lineVertices, boxEdgeVertices, sizeof boxEdgeVertices);
  lineGl::color4f(0, 0.5f, 0.75f, 1);
  lineGl::lineWidth(4);
  lineGl::disable(GL_BLEND);
  lineGl::drawArrays(GL_LINES, 0, kBoxVertexCount);

  // The black copy: narrower view from further away, same turn.
  setProjection(20);
  setModelview(3, yaw, rollDegrees(smoothedAngle));
  lineGl::color4f(0, 0, 0, 1);
  lineGl::drawArrays(GL_LINES, 0, kBoxVertexCount);

  setProjection(60);
  lineGl::disableClientState(GL_VERTEX_ARRAY);
  lineGl::disable(GL_BLEND);
}
