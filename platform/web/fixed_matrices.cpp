// platform/web/fixed_matrices.cpp -- the browser build's GL matrix stacks
// (platform/web/fixed_gl.h): modelview and projection, their calls, and
// gluPerspective. Matrices are column-major single-precision, built and
// multiplied as desktop GL (Mesa's) does, so a vertex lands where the
// desktop build puts it.
#include <GL/glu.h>

#include <cmath>

#include "platform/web/fixed_gl.h"

namespace {

// Mesa's depths for both stacks; GL asks for at least 32 and 2.
constexpr int kStackDepth = 32;

struct Matrix {
  GLfloat m[16];
};

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct MatrixStack {
  Matrix levels[kStackDepth] = {kIdentity};
  int top = 0;
};

MatrixStack modelview;
MatrixStack projection;
MatrixStack* current = &modelview;
Matrix combined = kIdentity;  // projection * modelview
bool combinedStale = false;

Matrix& top() {
  return current->levels[current->top];
}

// a * b, column-major.
Matrix product(const Matrix& a, const Matrix& b) {
  Matrix out;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      GLfloat sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += a.m[k * 4 + row] * b.m[column * 4 + k];
      }
      out.m[column * 4 + row] = sum;
    }
  }
  return out;
}

void multiplyTop(const Matrix& by) {
  top() = product(top(), by);
  combinedStale = true;
}

}  // namespace

namespace fixedGl {

const GLfloat* transform() {
  if (combinedStale) {
    combined = product(projection.levels[projection.top], modelview.levels[modelview.top]);
    combinedStale = false;
  }
  return combined.m;
}

}  // namespace fixedGl

// Only the two stacks render/ uses: a texture matrix has no stack here.
void glMatrixMode(GLenum mode) {
  if (mode == GL_MODELVIEW) {
    current = &modelview;
  } else if (mode == GL_PROJECTION) {
    current = &projection;
  }
}

void glLoadIdentity() {
  top() = kIdentity;
  combinedStale = true;
}

// A push on a full stack, or a pop of its last level, does nothing, as GL
// leaves it with a stack overflow or underflow error.
void glPushMatrix() {
  if (current->top + 1 < kStackDepth) {
    current->levels[current->top + 1] = top();
    ++current->top;
  }
}

void glPopMatrix() {
  if (current->top > 0) {
    --current->top;
    combinedStale = true;
  }
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Matrix by = kIdentity;
  by.m[12] = x;
  by.m[13] = y;
  by.m[14] = z;
  multiplyTop(by);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  Matrix by = kIdentity;
  by.m[0] = x;
  by.m[5] = y;
  by.m[10] = z;
  multiplyTop(by);
}

// A turn of `angle` degrees counter-clockwise about the axis (x, y, z), seen
// from its tip; an axis of no length turns nothing.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  const GLfloat length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) {
    return;
  }
  x /= length;
  y /= length;
  z /= length;
  const double radians = angle * M_PI / 180.0;
  const GLfloat s = static_cast<GLfloat>(std::sin(radians));
  const GLfloat c = static_cast<GLfloat>(std::cos(radians));
  const GLfloat t = 1 - c;
  const Matrix by = {{
      x * x * t + c,
      y * x * t + z * s,
      x * z * t - y * s,
      0,  //
      x * y * t - z * s,
      y * y * t + c,
      y * z * t + x * s,
      0,  //
      x * z * t + y * s,
      y * z * t - x * s,
      z * z * t + c,
      0,  //
      0,
      0,
      0,
      1,
  }};
  multiplyTop(by);
}

// GLU's perspective, worked out in double precision as GLU does and rounded
// to single precision as the matrix is multiplied in. A degenerate view (no
// depth, no aspect, a field of view of 0 or 180 degrees) changes nothing.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  const double radians = fovy / 2 * M_PI / 180;
  const double depth = zFar - zNear;
  const double sine = std::sin(radians);
  if (depth == 0 || sine == 0 || aspect == 0) {
    return;
  }
  const double cotangent = std::cos(radians) / sine;
  Matrix by = {};
  by.m[0] = static_cast<GLfloat>(cotangent / aspect);
  by.m[5] = static_cast<GLfloat>(cotangent);
  by.m[10] = static_cast<GLfloat>(-(zFar + zNear) / depth);
  by.m[11] = -1;
  by.m[14] = static_cast<GLfloat>(-2 * zNear * zFar / depth);
  multiplyTop(by);
}
