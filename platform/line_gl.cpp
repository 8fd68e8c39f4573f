// platform/line_gl.cpp -- the line calls of the desktop builds: GL's own.
#include "platform/line_gl.h"

namespace lineGl {

// Each function in lineGl passes its arguments unchanged to the GL call of the same name, so
// render/ code sees exactly GL's own behaviour in these builds.
void lineWidth(GLfloat width) {
  glLineWidth(width);
}

void matrixMode(GLenum mode) {
  glMatrixMode(mode);
}

// GL keeps this pointer and reads the array only at drawArrays, so the memory must stay valid
// until the draw.
void vertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  glVertexPointer(size, type, stride, pointer);
}

void colorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  glColorPointer(size, type, stride, pointer);
}

void enableClientState(GLenum array) {
  glEnableClientState(array);
}

void disableClientState(GLenum array) {
  glDisableClientState(array);
}

void color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  glColor4f(red, green, blue, alpha);
}

// Reads only the client arrays enabled through enableClientState, from first to first + count - 1.
void drawArrays(GLenum mode, GLint first, GLsizei count) {
  glDrawArrays(mode, first, count);
}

void enable(GLenum capability) {
  glEnable(capability);
}

void disable(GLenum capability) {
  glDisable(capability);
}

void hint(GLenum target, GLenum mode) {
  glHint(target, mode);
}

}  // namespace lineGl
