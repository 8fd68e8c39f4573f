// platform/web/fixed_draw.cpp -- the browser build's GL state and draws
// (platform/web/fixed_gl.h): client arrays streamed to buffers, the current
// colour, one 2D texture, the capabilities render/ switches, and the frame's
// clear and viewport. A draw of lines wider than a pixel becomes one quad a
// line, built in the vertex shader from the lines' ends, as the desktop's GL
// draws them; every other draw goes to WebGL as it is. What WebGL already
// has (program, buffers, pointers, uniforms) is kept here, so a draw sends
// only what changed.
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/web/fixed_gl.h"
#include "platform/web/line_scale.h"

namespace {

using fixedGl::Attribute;
constexpr int kAttributes = 5;

struct ClientArray {
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  const GLvoid* pointer = nullptr;
  bool enabled = false;
};

// What glTexImage2D and glTexParameter have given a texture: GL 1.1 draws as
// if untextured with one that is not complete (no picture, or a filter that
// wants mipmaps, which are never made here), where WebGL would sample black.
struct TextureState {
  bool hasPicture = false;
  bool wantsMipmaps = true;  // GL's initial minifying filter does
};

ClientArray vertexArray;
ClientArray colorArray;
ClientArray texCoordArray;
GLfloat currentColor[4] = {1, 1, 1, 1};
GLfloat lineWidth = 1;   // pixels of the demo's 1024 x 768 screen
GLfloat widthScale = 1;  // canvas pixels per pixel of that screen
GLint viewport[4] = {};  // as glViewport set it; read from WebGL if it never did
bool viewportKnown = false;
bool texturing = false;                 // GL_TEXTURE_2D
bool lineSmooth = false;                // GL_LINE_SMOOTH
std::vector<TextureState> textures(1);  // by name; 0 is GL's default texture
GLuint boundTexture = 0;

// A buffer a client array is streamed to, and a copy of what it holds: the
// same bytes again (the grains' colours, every frame) are not sent again.
// Each upload gives the buffer new storage, so WebGL never has to keep its
// old contents for a draw still to come.
struct Stream {
  GLuint buffer = 0;
  std::vector<uint8_t> held;
};

struct Pointer {
  GLuint buffer = 0;
  GLint size = 0;
  GLenum type = 0;
  bool normalized = false;
  GLsizei stride = 0;
  GLintptr offset = 0;
  bool enabled = false;
};

// A vertex array object, what its attributes point at, and the buffers of
// its streams: the lines' and the other draws' apart. Lines read their
// attributes once per instance.
struct VertexArray {
  GLuint name = 0;
  Pointer pointers[kAttributes];
  Stream streams[kAttributes];
};
VertexArray arraysVao;
VertexArray linesVao;

// The uniforms a program was last given.
struct ProgramValues {
  GLfloat transform[16] = {};
  int textured = -1;
  GLfloat viewport[2] = {};
  GLfloat halfWidth = -1;
  int smooth = -1;
  GLfloat fringe = -1;
};
ProgramValues arraysValues;
ProgramValues linesValues;

// A capability WebGL has too, as GL was asked for it and as WebGL has it
// now: it is applied at the next draw, so one switched on and off again
// between draws (as each text draw does) costs WebGL nothing.
struct Switch {
  GLenum capability;
  bool asked;
  bool applied;
};
Switch blending = {GL_BLEND, false, false};
Switch depthTesting = {GL_DEPTH_TEST, false, false};
Switch culling = {GL_CULL_FACE, false, false};  // never for the quads of lines, as for lines

// What WebGL has bound or set now.
GLuint usedProgram = 0;
VertexArray* boundVao = nullptr;
GLuint boundArrayBuffer = 0;
GLuint boundTextureApplied = 0;
GLenum blendFactors[2] = {GL_ONE, GL_ZERO};
GLfloat constantColor[4] = {0, 0, 0, 1};  // WebGL's initial generic attribute value

GLsizei bytesOf(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
      return 2;
    default:
      return 4;
  }
}

void bindArrayBuffer(GLuint buffer) {
  if (boundArrayBuffer != buffer) {
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    boundArrayBuffer = buffer;
  }
}

// Sends the bytes of `array` that vertices first to first + count - 1 read
// to the bound vertex array's buffer for `location`; returns their stride.
GLsizei stream(Attribute location, const ClientArray& array, GLint first, GLsizei count) {
  const GLsizei elementBytes = array.size * bytesOf(array.type);
  const GLsizei stride = array.stride != 0 ? array.stride : elementBytes;
  const uint8_t* from = static_cast<const uint8_t*>(array.pointer) + first * stride;
  const size_t bytes = static_cast<size_t>(count - 1) * stride + elementBytes;
  Stream& s = boundVao->streams[location];
  if (s.buffer == 0) {
    emscripten_glGenBuffers(1, &s.buffer);
  }
  bindArrayBuffer(s.buffer);
  if (s.held.size() == bytes && std::memcmp(s.held.data(), from, bytes) == 0) {
    return stride;
  }
  emscripten_glBufferData(GL_ARRAY_BUFFER, bytes, from, GL_STREAM_DRAW);
  s.held.assign(from, from + bytes);
  return stride;
}

void bindVao(VertexArray& vao) {
  if (boundVao == &vao) {
    return;
  }
  if (vao.name == 0) {
    emscripten_glGenVertexArrays(1, &vao.name);
    emscripten_glBindVertexArray(vao.name);
    if (&vao == &linesVao) {
      for (GLuint location = 0; location < kAttributes; ++location) {
        emscripten_glVertexAttribDivisor(location, 1);
      }
    }
  } else {
    emscripten_glBindVertexArray(vao.name);
  }
  boundVao = &vao;
}

// Points `location` of the bound vertex array into the buffer `array` was
// streamed to for `streamed`.
void point(Attribute location, Attribute streamed, const ClientArray& array, bool normalized,
           GLsizei stride, GLintptr offset) {
  Pointer wanted = {
      boundVao->streams[streamed].buffer, array.size, array.type, normalized, stride, offset, true};
  Pointer& now = boundVao->pointers[location];
  if (!now.enabled) {
    emscripten_glEnableVertexAttribArray(location);
  }
  if (now.buffer != wanted.buffer || now.size != wanted.size || now.type != wanted.type ||
      now.normalized != wanted.normalized || now.stride != wanted.stride ||
      now.offset != wanted.offset) {
    bindArrayBuffer(wanted.buffer);
    emscripten_glVertexAttribPointer(location, array.size, array.type, normalized, stride,
                                     reinterpret_cast<const void*>(offset));
  }
  now = wanted;
}

// Leaves `location` of the bound vertex array to the generic value.
void unpoint(Attribute location) {
  Pointer& now = boundVao->pointers[location];
  if (now.enabled) {
    emscripten_glDisableVertexAttribArray(location);
    now.enabled = false;
  }
}

// GL turns integer colour components into [0, 1] (or [-1, 1]); positions
// and texture coordinates stay as they are.
bool colorNormalized() {
  return colorArray.type != GL_FLOAT;
}

void useConstantColor() {
  if (std::memcmp(constantColor, currentColor, sizeof currentColor) != 0) {
    std::memcpy(constantColor, currentColor, sizeof currentColor);
    emscripten_glVertexAttrib4fv(fixedGl::kColor, constantColor);
    emscripten_glVertexAttrib4fv(fixedGl::kEndColor, constantColor);
  }
}

void apply(Switch& which, bool on) {
  if (which.applied != on) {
    if (on) {
      emscripten_glEnable(which.capability);
    } else {
      emscripten_glDisable(which.capability);
    }
    which.applied = on;
  }
}

void applySwitches(bool lines) {
  apply(blending, blending.asked);
  apply(depthTesting, depthTesting.asked);
  apply(culling, culling.asked && !lines);
}

// Bound at a draw, or when a texture's picture or parameters are set: a text
// draw binds the font's again each time.
void applyTexture() {
  if (boundTextureApplied != boundTexture) {
    emscripten_glBindTexture(GL_TEXTURE_2D, boundTexture);
    boundTextureApplied = boundTexture;
  }
}

bool textured() {
  const TextureState& texture = textures[boundTexture];
  return texturing && texture.hasPicture && !texture.wantsMipmaps;
}

void setCommonUniforms(const fixedGl::Program& program, ProgramValues& values) {
  if (usedProgram != program.name) {
    emscripten_glUseProgram(program.name);
    usedProgram = program.name;
  }
  const GLfloat* transform = fixedGl::transform();
  if (std::memcmp(values.transform, transform, sizeof values.transform) != 0) {
    std::memcpy(values.transform, transform, sizeof values.transform);
    emscripten_glUniformMatrix4fv(program.transform, 1, GL_FALSE, values.transform);
  }
  const int on = textured() ? 1 : 0;
  if (values.textured != on) {
    emscripten_glUniform1i(program.textured, on);
    values.textured = on;
  }
}

void setLineUniforms(const fixedGl::LineProgram& program, ProgramValues& values) {
  const GLfloat size[2] = {static_cast<GLfloat>(viewport[2]), static_cast<GLfloat>(viewport[3])};
  if (values.viewport[0] != size[0] || values.viewport[1] != size[1]) {
    emscripten_glUniform2fv(program.viewport, 1, size);
    std::memcpy(values.viewport, size, sizeof size);
  }
  const GLfloat halfWidth = lineWidth * widthScale / 2;
  if (values.halfWidth != halfWidth) {
    emscripten_glUniform1f(program.halfWidth, halfWidth);
    values.halfWidth = halfWidth;
  }
  const int smooth = lineSmooth ? 1 : 0;
  if (values.smooth != smooth) {
    emscripten_glUniform1i(program.smooth, smooth);
    values.smooth = smooth;
  }
  // Half a pixel of the demo's screen: the same share of the picture on a
  // sharper canvas.
  const GLfloat fringe = 0.5f * widthScale;
  if (values.fringe != fringe) {
    emscripten_glUniform1f(program.fringe, fringe);
    values.fringe = fringe;
  }
}

// Lines first to first + 2 * lines - 1 as one quad each.
void drawWideLines(GLint first, GLsizei lines) {
  const fixedGl::LineProgram& program = fixedGl::programs().lines;
  setCommonUniforms(program, linesValues);
  setLineUniforms(program, linesValues);
  bindVao(linesVao);
  const GLsizei stride = stream(fixedGl::kPosition, vertexArray, first, 2 * lines);
  point(fixedGl::kPosition, fixedGl::kPosition, vertexArray, false, 2 * stride, 0);
  point(fixedGl::kLineEnd, fixedGl::kPosition, vertexArray, false, 2 * stride, stride);
  if (colorArray.enabled) {
    const GLsizei colorStride = stream(fixedGl::kColor, colorArray, first, 2 * lines);
    point(fixedGl::kColor, fixedGl::kColor, colorArray, colorNormalized(), 2 * colorStride, 0);
    point(fixedGl::kEndColor, fixedGl::kColor, colorArray, colorNormalized(), 2 * colorStride,
          colorStride);
  } else {
    unpoint(fixedGl::kColor);
    unpoint(fixedGl::kEndColor);
    useConstantColor();
  }
  applySwitches(true);
  applyTexture();
  emscripten_glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, lines);
}

void drawAsTheyAre(GLenum mode, GLint first, GLsizei count) {
  const fixedGl::Program& program = fixedGl::programs().arrays;
  setCommonUniforms(program, arraysValues);
  bindVao(arraysVao);
  const GLsizei stride = stream(fixedGl::kPosition, vertexArray, first, count);
  point(fixedGl::kPosition, fixedGl::kPosition, vertexArray, false, stride, 0);
  if (colorArray.enabled) {
    const GLsizei colorStride = stream(fixedGl::kColor, colorArray, first, count);
    point(fixedGl::kColor, fixedGl::kColor, colorArray, colorNormalized(), colorStride, 0);
  } else {
    unpoint(fixedGl::kColor);
    useConstantColor();
  }
  if (texCoordArray.enabled) {
    const GLsizei texCoordStride = stream(fixedGl::kTexCoord, texCoordArray, first, count);
    point(fixedGl::kTexCoord, fixedGl::kTexCoord, texCoordArray, false, texCoordStride, 0);
  } else {
    unpoint(fixedGl::kTexCoord);
  }
  applySwitches(false);
  applyTexture();
  emscripten_glDrawArrays(mode, 0, count);
}

ClientArray* arrayFor(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return &vertexArray;
    case GL_COLOR_ARRAY:
      return &colorArray;
    case GL_TEXTURE_COORD_ARRAY:
      return &texCoordArray;
    default:
      return nullptr;
  }
}

void setCapability(GLenum capability, bool on) {
  switch (capability) {
    case GL_TEXTURE_2D:
      texturing = on;
      break;
    case GL_LINE_SMOOTH:
      lineSmooth = on;
      break;
    case GL_BLEND:
      blending.asked = on;
      break;
    case GL_DEPTH_TEST:
      depthTesting.asked = on;
      break;
    case GL_CULL_FACE:
      culling.asked = on;
      break;
    default:
      if (on) {
        emscripten_glEnable(capability);
      } else {
        emscripten_glDisable(capability);
      }
  }
}

TextureState& textureState(GLuint name) {
  if (name >= textures.size()) {
    textures.resize(name + 1);
  }
  return textures[name];
}

void setTextureParameter(GLenum target, GLenum name, GLint value) {
  if (target == GL_TEXTURE_2D && name == GL_TEXTURE_MIN_FILTER) {
    textureState(boundTexture).wantsMipmaps = value != GL_NEAREST && value != GL_LINEAR;
  }
}

}  // namespace

// Client arrays: their state, read when a draw comes.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  vertexArray = {size, type, stride, pointer, vertexArray.enabled};
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  colorArray = {size, type, stride, pointer, colorArray.enabled};
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  texCoordArray = {size, type, stride, pointer, texCoordArray.enabled};
}

void glEnableClientState(GLenum array) {
  if (ClientArray* state = arrayFor(array)) {
    state->enabled = true;
  }
}

void glDisableClientState(GLenum array) {
  if (ClientArray* state = arrayFor(array)) {
    state->enabled = false;
  }
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  currentColor[0] = red;
  currentColor[1] = green;
  currentColor[2] = blue;
  currentColor[3] = alpha;
}

// Wide lines take the current texture coordinate, GL's initial (0, 0), as
// render/ draws them: with no coordinate array.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (!vertexArray.enabled || first < 0 || count <= 0) {
    return;
  }
  if (!viewportKnown) {
    emscripten_glGetIntegerv(GL_VIEWPORT, viewport);
    viewportKnown = true;
  }
  if (mode == GL_LINES && lineWidth * widthScale > 1) {
    if (count >= 2) {
      drawWideLines(first, count / 2);
    }
  } else {
    drawAsTheyAre(mode, first, count);
  }
}

void glEnable(GLenum capability) {
  setCapability(capability, true);
}

void glDisable(GLenum capability) {
  setCapability(capability, false);
}

// The quads of smoothed lines have one shape, whatever the hint.
void glHint(GLenum target, GLenum mode) {
  if (target != GL_LINE_SMOOTH_HINT) {
    emscripten_glHint(target, mode);
  }
}

// Colours are interpolated across every primitive: GL_SMOOTH, GL's initial
// model and the one render/ sets, is the one served.
void glShadeModel(GLenum) {}

void glLineWidth(GLfloat width) {
  if (width > 0) {
    lineWidth = width;
  }
}

void glCullFace(GLenum mode) {
  emscripten_glCullFace(mode);
}

void glFrontFace(GLenum mode) {
  emscripten_glFrontFace(mode);
}

void glDepthFunc(GLenum func) {
  emscripten_glDepthFunc(func);
}

void glBlendFunc(GLenum source, GLenum destination) {
  if (blendFactors[0] != source || blendFactors[1] != destination) {
    emscripten_glBlendFunc(source, destination);
    blendFactors[0] = source;
    blendFactors[1] = destination;
  }
}

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  emscripten_glClearColor(red, green, blue, alpha);
}

void glClear(GLbitfield mask) {
  emscripten_glClear(mask);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  emscripten_glViewport(x, y, width, height);
  const GLint set[4] = {x, y, width, height};
  std::memcpy(viewport, set, sizeof set);
  viewportKnown = true;
}

// Texture unit 0's 2D texture, modulating the vertex colour (GL_MODULATE).
void glGenTextures(GLsizei n, GLuint* names) {
  emscripten_glGenTextures(n, names);
  for (GLsizei i = 0; i < n; ++i) {
    textureState(names[i]) = TextureState{};
  }
}

// A texture deleted while bound leaves GL and WebGL with none bound.
void glDeleteTextures(GLsizei n, const GLuint* names) {
  emscripten_glDeleteTextures(n, names);
  for (GLsizei i = 0; i < n; ++i) {
    textureState(names[i]) = TextureState{};
    if (names[i] == boundTexture) {
      boundTexture = 0;
    }
    if (names[i] == boundTextureApplied) {
      boundTextureApplied = 0;
    }
  }
}

// GL_TEXTURE_2D is the one target served.
void glBindTexture(GLenum target, GLuint name) {
  if (target == GL_TEXTURE_2D) {
    textureState(name);
    boundTexture = name;
  }
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  applyTexture();
  emscripten_glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                          pixels);
  if (target == GL_TEXTURE_2D && level == 0) {
    textureState(boundTexture).hasPicture = width > 0 && height > 0;
  }
}

void glTexParameteri(GLenum target, GLenum name, GLint value) {
  applyTexture();
  emscripten_glTexParameteri(target, name, value);
  setTextureParameter(target, name, value);
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value) {
  applyTexture();
  emscripten_glTexParameterf(target, name, value);
  setTextureParameter(target, name, static_cast<GLint>(value));
}

void setLineWidthScale(float scale) {
  widthScale = scale > 0 ? scale : 1;
}
