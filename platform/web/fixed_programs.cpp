// platform/web/fixed_programs.cpp -- the shader programs the browser
// build's GL draws with (platform/web/fixed_gl.h): vertex arrays as they
// are, and wide lines as quads, each with a fragment shader that colours as
// GL 1.1 does with texturing off, and one that does with one texture and
// GL_MODULATE: the vertex colour times the texel. Two, not a switch: on the
// processor a shader pays for both sides of a branch.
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

// Vertex 4l + c of the index buffer is corner c of line l, whose ends are
// texels 2l and 2l + 1, 2048 a row (kLineTextureWidth; shifts and masks,
// since a division is slow on the processor): corners 0 and 2 at the first end, 1 and 3 at the
// second, 0 and 1 on one side, 2 and 3 on the other. The shape is what
// desktop GL (Mesa's) draws for a wide line, as measured against its
// pictures. Without smoothing: the width spread vertically for a line closer
// to horizontal, horizontally otherwise, the ends cut square to that axis.
// With smoothing: spread at right angles to the line by half the width and
// the fringe (its coverage goes to alpha, which the scene's drawing with
// blending off ignores), the ends extended by half the width less the
// fringe. A line seen end-on still has a direction. Lines are textured at
// GL's current texture coordinate, (0, 0): nothing here changes it.
constexpr const char kLinesVertexShader[] = R"(#version 300 es
uniform mat4 transform;
uniform vec2 viewport;
uniform float halfWidth;
uniform bool smoothed;
uniform float fringe;
uniform bool colored;
uniform vec4 flatColor;
uniform highp sampler2D ends;
uniform lowp sampler2D colors;
out vec4 shade;
out vec2 texel;
ivec2 texelOf(int vertex) {
  return ivec2(vertex & 2047, vertex >> 11);
}
void main() {
  int corner = gl_VertexID & 3;
  bool atEnd = (corner & 1) == 1;
  int first = (gl_VertexID >> 2) * 2;
  vec4 clipFrom = transform * texelFetch(ends, texelOf(first), 0);
  vec4 clipTo = transform * texelFetch(ends, texelOf(first + 1), 0);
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
  float side = corner < 2 ? -1.0 : 1.0;
  vec3 end = atEnd ? to : from;
  vec2 offset = (atEnd ? along : -along) + side * across;
  gl_Position = vec4(end.xy + offset / pixelsPerUnit, end.z, 1.0);
  int vertex = atEnd ? first + 1 : first;
  shade = colored ? texelFetch(colors, texelOf(vertex), 0) : flatColor;
  texel = vec2(0.0);
}
)";

constexpr const char kPlainFragmentShader[] = R"(#version 300 es
precision highp float;
in vec4 shade;
out vec4 fragment;
void main() {
  fragment = shade;
}
)";

constexpr const char kTexturedFragmentShader[] = R"(#version 300 es
precision highp float;
uniform sampler2D picture;
in vec4 shade;
in vec2 texel;
out vec4 fragment;
void main() {
  fragment = shade * texture(picture, texel);
}
)";

// The names each attribute location has in the shaders.
constexpr struct {
  fixedGl::Attribute location;
  const char* name;
} kAttributeNames[] = {
    {fixedGl::kPosition, "position"},
    {fixedGl::kColor, "color"},
    {fixedGl::kTexCoord, "texCoord"},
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

fixedGl::Program arraysProgram(GLuint fragmentShader) {
  fixedGl::Program program;
  program.name = link(kArraysVertexShader, fragmentShader);
  program.transform = emscripten_glGetUniformLocation(program.name, "transform");
  return program;
}

fixedGl::LineProgram linesProgram(GLuint fragmentShader) {
  fixedGl::LineProgram lines;
  lines.name = link(kLinesVertexShader, fragmentShader);
  lines.transform = emscripten_glGetUniformLocation(lines.name, "transform");
  lines.viewport = emscripten_glGetUniformLocation(lines.name, "viewport");
  lines.halfWidth = emscripten_glGetUniformLocation(lines.name, "halfWidth");
  lines.smooth = emscripten_glGetUniformLocation(lines.name, "smoothed");
  lines.fringe = emscripten_glGetUniformLocation(lines.name, "fringe");
  lines.colored = emscripten_glGetUniformLocation(lines.name, "colored");
  lines.flatColor = emscripten_glGetUniformLocation(lines.name, "flatColor");
  // Samplers keep their units; the picture's is unit 0, as every sampler's
  // starts.
  emscripten_glUseProgram(lines.name);
  emscripten_glUniform1i(emscripten_glGetUniformLocation(lines.name, "ends"),
                         fixedGl::kLineEndsUnit);
  emscripten_glUniform1i(emscripten_glGetUniformLocation(lines.name, "colors"),
                         fixedGl::kLineColorsUnit);
  emscripten_glUseProgram(0);
  return lines;
}

fixedGl::Programs build() {
  fixedGl::Programs built;
  const GLuint fragmentShaders[2] = {compile(GL_FRAGMENT_SHADER, kPlainFragmentShader),
                                     compile(GL_FRAGMENT_SHADER, kTexturedFragmentShader)};
  for (int textured = 0; textured < 2; ++textured) {
    built.arrays[textured] = arraysProgram(fragmentShaders[textured]);
    built.lines[textured] = linesProgram(fragmentShaders[textured]);
  }
  for (const GLuint shader : fragmentShaders) {
    emscripten_glDeleteShader(shader);
  }
  return built;
}

}  // namespace

namespace fixedGl {

const Programs& programs() {
  static const Programs built = build();
  return built;
}

}  // namespace fixedGl
