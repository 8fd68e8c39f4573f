// The GL calls that drawing lines depends on, as render/ makes them. In the
// desktop builds each is GL's own call and nothing more (platform/line_gl.cpp).
// The browser's WebGL draws every line one pixel wide and unsmoothed, so its
// build links platform/web/wide_lines.cpp instead: there these calls keep the
// state a line draw reads, and a draw of wide lines becomes quads.
#pragma once

#include <SDL_opengl.h>

namespace lineGl {

void lineWidth(GLfloat width);
void matrixMode(GLenum mode);
void vertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void colorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void enableClientState(GLenum array);
void disableClientState(GLenum array);
void color4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void drawArrays(GLenum mode, GLint first, GLsizei count);
void enable(GLenum capability);
void disable(GLenum capability);
void hint(GLenum target, GLenum mode);

}  // namespace lineGl
