// The browser build's OpenGL 1.1: the calls render/ and assets/ make (and
// gluPerspective), defined here in place of a GL library and drawn through
// WebGL 2 with two small shader programs. fixed_matrices.cpp owns the matrix
// stacks, fixed_draw.cpp the rest of the state and the draws, and
// fixed_programs.cpp the shaders; this header is what they share. Anything
// else of GL 1.1 is left out: the page links no GL emulation.
#pragma once

#include <SDL_opengl.h>

namespace fixedGl {

// The projection matrix times the modelview matrix, column-major: what the
// next draw transforms its vertices by.
const GLfloat* transform();

// Generic vertex attribute locations, the same in both programs.
enum Attribute : GLuint {
  kPosition = 0,  // a vertex; for a line, its first end
  kLineEnd = 1,   // a line's second end
  kColor = 2,     // a vertex's colour; for a line, its first end's
  kEndColor = 3,  // a line's second end's colour
  kTexCoord = 4,
};

struct Program {
  GLuint name = 0;
  GLint transform = -1;  // mat4
  GLint textured = -1;   // bool: modulate by the bound texture
};

// Draws each of its instances, a line from its kPosition to its kLineEnd, as
// a triangle strip of 4 vertices: the quad desktop GL (Mesa's) covers for a
// wide line, in pixels of a viewport.
struct LineProgram : Program {
  GLint viewport = -1;   // vec2: its width and height in pixels
  GLint halfWidth = -1;  // float: half the line width, in pixels
  GLint smooth = -1;     // bool: GL_LINE_SMOOTH
  GLint fringe = -1;     // float: how far a smoothed line's coverage reaches past it, in pixels
};

struct Programs {
  Program arrays;  // vertex arrays drawn as they are, in any WebGL mode
  LineProgram lines;
};

// Built on first use, once the page's WebGL context is current.
const Programs& programs();

}  // namespace fixedGl
