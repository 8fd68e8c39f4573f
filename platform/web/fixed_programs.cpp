// platform/web/fixed_programs.cpp -- the two shader programs the browser
// build's GL draws with (platform/web/fixed_gl.h): vertex arrays as they
// are, and lines as quads. Both colour each fragment as GL 1.1 does with one
// texture and GL_MODULATE: the vertex colour, times the texel when texturing
// is on.
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstdio>

#include "platform/web/fixed_gl.h"

namespace {

constexpr const char kArraysVertexShader[] = R"(#version 300 es
uniform mat4 transform;
in vec4 position;
in vec4 color;
in vec2 texCoord;
out vec4 shade;
out vec2 texel;
void main() {
  gl_Position = transform * position;
  shade = color;
  texel = texCoord;
}
)";

// One instance a line, from `position` to `lineEnd`; vertices 0 and 2 at the
// first end, 1 and 3 at the second, 0 and 1 on one side, 2 and 3 on the
// other. The shape is what desktop GL (Mesa's) draws for a wide line, as
// measured against its pictures. Without smoothing: the width spread
// vertically for a line closer to horizontal, horizontally otherwise, the
// ends cut square to that axis. With smoothing: spread at right angles to
// the line by half the width and the fringe (its coverage goes to alpha,
// which the scene's drawing with blending off ignores), the ends extended by
// half the width less the fringe. A line seen end-on still has a direction.
constexpr const char kLinesVertexShader[] = R"(#version 300 es
uniform mat4 transform;
uniform vec2 viewport;
uniform float halfWidth;
uniform bool smoothed;
uniform float fringe;
in vec4 position;
in vec4 lineEnd;
in vec4 color;
in vec4 endColor;
in vec2 texCoord;
out vec4 shade;
out vec2 texel;
void main() {
  vec4 clipFrom = transform * position;
  vec4 clipTo = transform * lineEnd;
  vec3 from = clipFrom.xyz / clipFrom.w;
  vec3 to = clipTo.xyz / clipTo.w;
  vec2 pixelsPerUnit = viewport * 0.5;
  vec2 d = (to.xy - from.xy) * pixelsPerUnit;
  vec2 across;
  vec2 along = vec2(0.0);
  if (smoothed) {
    float size = length(d);
    vec2 u = size > 1e-9 ? d / size : vec2(1.0, 0.0);
    across = vec2(-u.y, u.x) * (halfWidth + fringe);
    along = u * (halfWidth - fringe);
  } else {
    across = abs(d.x) >= abs(d.y) ? vec2(0.0, halfWidth) : vec2(halfWidth, 0.0);
  }
  bool atEnd = gl_VertexID % 2 == 1;
  float side = gl_VertexID < 2 ? -1.0 : 1.0;
  vec3 end = atEnd ? to : from;
  vec2 offset = (atEnd ? along : -along) + side * across;
  gl_Position = vec4(end.xy + offset / pixelsPerUnit, end.z, 1.0);
  shade = atEnd ? endColor : color;
  texel = texCoord;
}
)";

constexpr const char kFragmentShader[] = R"(#version 300 es
precision highp float;
uniform bool textured;
uniform sampler2D picture;
in vec4 shade;
in vec2 texel;
out vec4 fragment;
void main() {
  fragment = textured ? shade * texture(picture, texel) : shade;
}
)";

// The names each attribute location has in the shaders.
constexpr struct {
  fixedGl::Attribute location;
  const char* name;
} kAttributeNames[] = {
    {fixedGl::kPosition, "position"}, {fixedGl::kLineEnd, "lineEnd"},   {fixedGl::kColor, "color"},
    {fixedGl::kEndColor, "endColor"}, {fixedGl::kTexCoord, "texCoord"},
};

// Shaders are ours and fixed: one that does not build is a fault of this
// file, said on standard error (the page's console).
GLuint compile(GLenum type, const char* source) {
  const GLuint shader = emscripten_glCreateShader(type);
  emscripten_glShaderSource(shader, 1, &source, nullptr);
  emscripten_glCompileShader(shader);
  GLint compiled = GL_FALSE;
  emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[1024] = "";
    emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "A shader of the page's GL does not compile: %s\n", log);
  }
  return shader;
}

GLuint link(const char* vertexSource, GLuint fragmentShader) {
  const GLuint program = emscripten_glCreateProgram();
  const GLuint vertexShader = compile(GL_VERTEX_SHADER, vertexSource);
  emscripten_glAttachShader(program, vertexShader);
  emscripten_glAttachShader(program, fragmentShader);
  for (const auto& attribute : kAttributeNames) {
    emscripten_glBindAttribLocation(program, attribute.location, attribute.name);
  }
  emscripten_glLinkProgram(program);
  GLint linked = GL_FALSE;
  emscripten_glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = "";
    emscripten_glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "A shader program of the page's GL does not link: %s\n", log);
  }
  emscripten_glDeleteShader(vertexShader);
  return program;
}

void locateCommon(fixedGl::Program& program) {
  program.transform = emscripten_glGetUniformLocation(program.name, "transform");
  program.textured = emscripten_glGetUniformLocation(program.name, "textured");
}

fixedGl::Programs build() {
  fixedGl::Programs built;
  const GLuint fragmentShader = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  built.arrays.name = link(kArraysVertexShader, fragmentShader);
  locateCommon(built.arrays);
  fixedGl::LineProgram& lines = built.lines;
  lines.name = link(kLinesVertexShader, fragmentShader);
  locateCommon(lines);
  lines.viewport = emscripten_glGetUniformLocation(lines.name, "viewport");
  lines.halfWidth = emscripten_glGetUniformLocation(lines.name, "halfWidth");
  lines.smooth = emscripten_glGetUniformLocation(lines.name, "smoothed");
  lines.fringe = emscripten_glGetUniformLocation(lines.name, "fringe");
  emscripten_glDeleteShader(fragmentShader);
  return built;
}

}  // namespace

namespace fixedGl {

const Programs& programs() {
  static const Programs built = build();
  return built;
}

}  // namespace fixedGl
