// Wide lines for the browser build. WebGL draws GL_LINES one pixel wide
// whatever glLineWidth asks, and has no line smoothing, so the grains (2 px)
// and the box (4 px) would shrink to hairlines. The browser build compiles
// render/ with this header included first (-include), so the GL calls that
// line drawing depends on come here: a draw of lines wider than a pixel
// becomes screen-aligned quads of that width, line smoothing is noted here
// instead of being handed to WebGL (which would report an invalid enum), and
// everything else passes through to GL unchanged.
#pragma once

#include <SDL_opengl.h>

extern "C" {
void wideLinesLineWidth(GLfloat width);
void wideLinesMatrixMode(GLenum mode);
void wideLinesVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void wideLinesColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void wideLinesEnableClientState(GLenum array);
void wideLinesDisableClientState(GLenum array);
void wideLinesColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void wideLinesDrawArrays(GLenum mode, GLint first, GLsizei count);
void wideLinesEnable(GLenum capability);
void wideLinesDisable(GLenum capability);
void wideLinesHint(GLenum target, GLenum mode);
}

#define glLineWidth wideLinesLineWidth
#define glMatrixMode wideLinesMatrixMode
#define glVertexPointer wideLinesVertexPointer
#define glColorPointer wideLinesColorPointer
#define glEnableClientState wideLinesEnableClientState
#define glDisableClientState wideLinesDisableClientState
#define glColor4f wideLinesColor4f
#define glDrawArrays wideLinesDrawArrays
#define glEnable wideLinesEnable
#define glDisable wideLinesDisable
#define glHint wideLinesHint
