// The browser build's OpenGL 1.1: the calls render/ and assets/ make (and
// gluPerspective), defined here in place of a GL library and drawn through
// WebGL 2 with a few small shader programs. fixed_matrices.cpp owns the matrix
// stacks, fixed_draw.cpp the rest of the state and the draws, and
// fixed_programs.cpp the shaders; this header is what they share. Anything
// else of GL 1.1 is left out: the page links no GL emulation.
#pragma once

#include <SDL_opengl.h>

namespace fixedGl {

// The projection matrix times the modelview matrix, column-major: what the
// next draw transforms its vertices by.
const GLfloat* transform();

// Generic vertex attribute locations of the arrays program.
enum Attribute : GLuint {
  kPosition = 0,
  kColor = 1,
  kTexCoord = 2,
};
constexpr int kAttributes = 3;

// Texture units: GL's one texture, and the lines' ends and colours.
constexpr GLint kPictureUnit = 0;
constexpr GLint kLineEndsUnit = 1;
constexpr GLint kLineColorsUnit = 2;

struct Program {
  GLuint name = 0;
  GLint transform = -1;  // mat4
};

// Draws lines as quads, 4 vertices a line from a static index buffer, with
// no vertex attributes: each vertex reads its line's two ends (RGBA32F) and
// their colours (RGBA8) by gl_VertexID from the textures of kLineEndsUnit and
// kLineColorsUnit, one texel a vertex, row by row. The quad is the one
// desktop GL (Mesa's) covers for a wide line, in pixels of the viewport.
struct LineProgram : Program {
  GLint viewport = -1;   // vec2: its width and height in pixels
  GLint halfWidth = -1;  // float: half the line width, in pixels
  GLint smooth = -1;     // bool: GL_LINE_SMOOTH
  GLint fringe = -1;     // float: how far a smoothed line's coverage reaches past it, in pixels
  GLint colored = -1;    // bool: colours from kLineColorsUnit, else flatColor
  GLint flatColor = -1;  // vec4
};

// Each program twice: [0] colours with the vertex colour alone, [1]
// modulates it by the texture of kPictureUnit.
struct Programs {
  Program arrays[2];  // vertex arrays drawn as they are, in any WebGL mode
  LineProgram lines[2];
};

// Built on first use, once the page's WebGL context is current.
const Programs& programs();

}  // namespace fixedGl
