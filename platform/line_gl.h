// The GL calls that drawing lines depends on, as render/ makes them. Each is
// GL's own call and nothing more (platform/line_gl.cpp), in every build: the
// browser's GL is its own layer (platform/web/fixed_gl.h), which draws wide
// and smoothed lines as the desktop's GL does.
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
