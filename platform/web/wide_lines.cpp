// platform/web/wide_lines.cpp -- the browser build's line calls
// (platform/line_gl.h): GL_LINES of any width as quads, for WebGL.
// Keeps the state a line draw depends on (the arrays it reads, the current
// colour, the width) as the calls set it, and turns each line into two
// triangles in normalised device coordinates, drawn with identity matrices.
// On a canvas with more pixels than the demo's 1024 x 768 (a sharp screen),
// widths are scaled to match (platform/web/line_scale.h).
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/line_gl.h"
#include "platform/web/line_scale.h"

namespace {

struct ClientArray {
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  const GLvoid* pointer = nullptr;
  bool enabled = false;
};

// One corner of a quad: interleaved, since the GL emulation copies separate
// client arrays on each draw.
struct QuadVertex {
  float x, y, z;
  uint8_t rgba[4];
};

GLfloat widthAsked = 1;
GLfloat widthScale = 1;  // canvas pixels per pixel of the demo's screen
bool lineSmooth = false;
GLenum currentMatrixMode = GL_MODELVIEW;
ClientArray vertexArray;
ClientArray colorArray;
GLfloat currentColor[4] = {1, 1, 1, 1};  // as glColor4f last set it
std::vector<QuadVertex> quads;

struct Point {
  double x, y, z;
};

// column-major 4 x 4 product a * b
void multiply(const float* a, const float* b, double* out) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += static_cast<double>(a[k * 4 + row]) * b[column * 4 + k];
      }
      out[column * 4 + row] = sum;
    }
  }
}

Point toDevice(const double* m, const float* v) {
  double clip[4];
  for (int row = 0; row < 4; ++row) {
    clip[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
  }
  return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
}

const float* vertexAt(GLint index) {
  const GLsizei stride =
      vertexArray.stride != 0 ? vertexArray.stride : vertexArray.size * GLsizei{sizeof(float)};
  return reinterpret_cast<const float*>(static_cast<const uint8_t*>(vertexArray.pointer) +
                                        index * stride);
}

// A vertex's colour: from the colour array, or `flat` without one.
const uint8_t* colorAt(GLint index, const uint8_t* flat) {
  if (!colorArray.enabled) {
    return flat;
  }
  const GLsizei stride = colorArray.stride != 0 ? colorArray.stride : 4;
  return static_cast<const uint8_t*>(colorArray.pointer) + index * stride;
}

uint8_t toByte(GLfloat value) {
  const float clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
  return static_cast<uint8_t>(std::lround(clamped * 255));
}

void putCorner(QuadVertex*& out, const Point& p, double dx, double dy, const uint8_t* rgba) {
  *out++ = {static_cast<float>(p.x + dx),
            static_cast<float>(p.y + dy),
            static_cast<float>(p.z),
            {rgba[0], rgba[1], rgba[2], rgba[3]}};
}

// How far a line's quad reaches, as vectors in pixels: across, from its
// centre line to each side, and along, past each end.
struct Reach {
  double acrossX, acrossY;
  double alongX, alongY;
};

// The quad desktop GL (Mesa's) draws for a wide line, as measured against its
// pictures. Without smoothing: the width spread vertically for a line closer
// to horizontal, horizontally otherwise, the ends cut square to that axis.
// With smoothing: spread at right angles to the line by half the width and a
// half-pixel fringe (its coverage goes to alpha, which the scene's drawing
// with blending off ignores), the ends extended by half the width less half
// a pixel.
// On a sharper canvas every reach, fringe included, grows by the scale, so
// the quad covers the same part of the picture.
Reach reachOf(double dx, double dy) {
  const double half = widthAsked * widthScale / 2.0;
  if (!lineSmooth) {
    return std::fabs(dx) >= std::fabs(dy) ? Reach{0, half, 0, 0} : Reach{half, 0, 0, 0};
  }
  // A line seen end-on still has a direction for its quad.
  const double length = std::hypot(dx, dy);
  const double ux = length > 1e-9 ? dx / length : 1;
  const double uy = length > 1e-9 ? dy / length : 0;
  const double across = half + 0.5 * widthScale;
  const double along = half - 0.5 * widthScale;
  return {-uy * across, ux * across, ux * along, uy * along};
}

// Each line as two counter-clockwise triangles.
int buildQuads(GLint first, GLsizei count) {
  float modelview[16];
  float projection[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  double transform[16];
  multiply(projection, modelview, transform);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double unitsPerPixelX = 2.0 / viewport[2];
  const double unitsPerPixelY = 2.0 / viewport[3];

  uint8_t flat[4];
  for (int c = 0; c < 4; ++c) {
    flat[c] = toByte(currentColor[c]);
  }

  const int lines = count / 2;
  quads.resize(static_cast<size_t>(lines) * 6);
  QuadVertex* out = quads.data();
  for (int line = 0; line < lines; ++line) {
    const GLint a = first + 2 * line;
    Point from = toDevice(transform, vertexAt(a));
    Point to = toDevice(transform, vertexAt(a + 1));
    const uint8_t* fromColor = colorAt(a, flat);
    const uint8_t* toColor = colorAt(a + 1, flat);
    const double dx = (to.x - from.x) / unitsPerPixelX;
    const double dy = (to.y - from.y) / unitsPerPixelY;
    const Reach r = reachOf(dx, dy);
    from.x -= r.alongX * unitsPerPixelX;
    from.y -= r.alongY * unitsPerPixelY;
    to.x += r.alongX * unitsPerPixelX;
    to.y += r.alongY * unitsPerPixelY;
    // Counter-clockwise when the reach points to the left of the line.
    if (dx * r.acrossY - dy * r.acrossX < 0) {
      std::swap(from, to);
      std::swap(fromColor, toColor);
    }
    const double ax = r.acrossX * unitsPerPixelX;
    const double ay = r.acrossY * unitsPerPixelY;
    putCorner(out, from, -ax, -ay, fromColor);
    putCorner(out, to, -ax, -ay, toColor);
    putCorner(out, to, ax, ay, toColor);
    putCorner(out, from, -ax, -ay, fromColor);
    putCorner(out, to, ax, ay, toColor);
    putCorner(out, from, ax, ay, fromColor);
  }
  return lines * 6;
}

void restoreArray(GLenum array, const ClientArray& state) {
  if (state.enabled) {
    glEnableClientState(array);
  } else {
    glDisableClientState(array);
  }
}

void drawQuads(int vertexCount) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), &quads[0].x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(QuadVertex), quads[0].rgba);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);

  glVertexPointer(vertexArray.size, vertexArray.type, vertexArray.stride, vertexArray.pointer);
  glColorPointer(colorArray.size, colorArray.type, colorArray.stride, colorArray.pointer);
  restoreArray(GL_VERTEX_ARRAY, vertexArray);
  restoreArray(GL_COLOR_ARRAY, colorArray);
  glColor4f(currentColor[0], currentColor[1], currentColor[2], currentColor[3]);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(currentMatrixMode);
}

// Line smoothing is noted here for the quads' shape: WebGL has none.
void setCapability(GLenum capability, bool on) {
  if (capability == GL_LINE_SMOOTH) {
    lineSmooth = on;
  } else if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

ClientArray* arrayFor(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return &vertexArray;
    case GL_COLOR_ARRAY:
      return &colorArray;
    default:
      return nullptr;
  }
}

}  // namespace

namespace lineGl {

void lineWidth(GLfloat width) {
  widthAsked = width;
  glLineWidth(1);  // the only width WebGL is sure to have
}

void matrixMode(GLenum mode) {
  currentMatrixMode = mode;
  glMatrixMode(mode);
}

void vertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  vertexArray = {size, type, stride, pointer, vertexArray.enabled};
  glVertexPointer(size, type, stride, pointer);
}

void colorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  colorArray = {size, type, stride, pointer, colorArray.enabled};
  glColorPointer(size, type, stride, pointer);
}

void enableClientState(GLenum array) {
  if (ClientArray* state = arrayFor(array)) {
    state->enabled = true;
  }
  glEnableClientState(array);
}

void disableClientState(GLenum array) {
  if (ClientArray* state = arrayFor(array)) {
    state->enabled = false;
  }
  glDisableClientState(array);
}

void color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  const GLfloat color[4] = {red, green, blue, alpha};
  std::memcpy(currentColor, color, sizeof color);
  glColor4f(red, green, blue, alpha);
}

void drawArrays(GLenum mode, GLint first, GLsizei count) {
  // Lines whose arrays this cannot read go to GL as they are.
  const bool readable =
      vertexArray.enabled && vertexArray.type == GL_FLOAT && vertexArray.size == 3 &&
      (!colorArray.enabled || (colorArray.type == GL_UNSIGNED_BYTE && colorArray.size == 4));
  if (mode != GL_LINES || widthAsked * widthScale <= 1 || !readable || count < 2) {
    glDrawArrays(mode, first, count);
    return;
  }
  drawQuads(buildQuads(first, count));
}

void enable(GLenum capability) {
  setCapability(capability, true);
}

void disable(GLenum capability) {
  setCapability(capability, false);
}

void hint(GLenum target, GLenum mode) {
  if (target != GL_LINE_SMOOTH_HINT) {
    glHint(target, mode);
  }
}

}  // namespace lineGl

void setLineWidthScale(float scale) {
  widthScale = scale > 0 ? scale : 1;
}
