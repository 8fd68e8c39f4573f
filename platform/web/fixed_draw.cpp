// platform/web/fixed_draw.cpp -- the browser build's GL state and draws
// (platform/web/fixed_gl.h): client arrays, the current colour, one 2D
// texture, the capabilities render/ switches, and the frame's clear and
// viewport. A draw of lines wider than a pixel becomes one quad a line, built
// in the vertex shader from the lines' ends, as the desktop's GL draws them;
// every other draw streams its arrays to buffers and goes to WebGL as it is.
// What WebGL already has (program, buffers, pointers, uniforms, switches) is
// kept here, so a draw sends only what changed.
#include <emscripten.h>
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/web/fixed_gl.h"
#include "platform/web/line_scale.h"

namespace {

using fixedGl::Attribute;
using fixedGl::kAttributes;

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

// A buffer a client array is streamed to. Each upload gives it new storage,
// so WebGL never has to keep its old contents for a draw still to come.
struct Stream {
  GLuint buffer = 0;
};

struct Pointer {
  GLint size = 0;
  GLenum type = 0;
  bool normalized = false;
  GLsizei stride = 0;
  bool enabled = false;
};

// The arrays program's vertex array object, what its attributes point at,
// and their buffers.
struct VertexArray {
  GLuint name = 0;
  Pointer pointers[kAttributes];
  Stream streams[kAttributes];
};
VertexArray arraysVao;

// Lines' ends (RGBA32F) or colours (RGBA8), one texel a vertex, row by
// row, in rows as wide as WebGL 2 promises a texture can be. WebGL changes a
// texture only between render passes: one changed after a draw of the frame
// ends the pass and begins another, which on the processor costs a copy of
// the whole picture. So texels a texture holds already are not sent again
// (the box's ends, the grains' colours, the same each frame), and new ones go
// to the texture used longest ago (the grains' from an earlier frame,
// changed before this frame's first draw).
constexpr GLsizei kLineTextureWidth = 2048;
constexpr int kTexelSlots = 4;
struct TexelSlot {
  GLuint name = 0;
  GLsizei rows = 0;
  std::vector<uint8_t> texels;  // whole rows; past `count` texels, whatever was there
  GLsizei count = 0;
  uint32_t hash = 0;  // of the texels, to find texels held already at a glance
  uint32_t lastUse = 0;
};
struct LineTexels {
  LineTexels(GLint unitIndex, GLenum internal, GLenum external, GLenum component, GLsizei bytes)
      : unit(GL_TEXTURE0 + unitIndex),
        internalFormat(internal),
        format(external),
        type(component),
        texelBytes(bytes) {}
  const GLenum unit;
  const GLenum internalFormat;
  const GLenum format;
  const GLenum type;
  const GLsizei texelBytes;
  TexelSlot slots[kTexelSlots];
  GLuint bound = 0;
  uint32_t uses = 0;
  std::vector<uint8_t> next;  // the texels of the draw to come, as a slot's
  GLsizei nextCount = 0;
  uint32_t nextHash = 0;
};
LineTexels lineEnds(fixedGl::kLineEndsUnit, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16);
LineTexels lineColors(fixedGl::kLineColorsUnit, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);

// The lines' vertex array object: no attributes, only their index buffer,
// 6 indices (two triangles) for each of `indexedLines` lines.
GLuint linesVao = 0;
GLuint lineIndices = 0;
GLsizei indexedLines = 0;

// The uniforms a program was last given.
struct ProgramValues {
  GLfloat transform[16] = {};
  GLfloat viewport[2] = {};
  GLfloat halfWidth = -1;
  int smooth = -1;
  GLfloat fringe = -1;
  int colored = -1;
  GLfloat flatColor[4] = {-1, -1, -1, -1};
};
ProgramValues arraysValues[2];
ProgramValues linesValues[2];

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
GLuint boundVao = 0;
GLuint boundArrayBuffer = 0;
GLenum activeUnit = GL_TEXTURE0;
GLuint boundTextureApplied = 0;  // on the picture's unit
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

GLsizei strideOf(const ClientArray& array) {
  return array.stride != 0 ? array.stride : array.size * bytesOf(array.type);
}

const uint8_t* vertexOf(const ClientArray& array, GLint index) {
  return static_cast<const uint8_t*>(array.pointer) + index * strideOf(array);
}

void bindArrayBuffer(GLuint buffer) {
  if (boundArrayBuffer != buffer) {
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
    boundArrayBuffer = buffer;
  }
}

void bindVao(GLuint name) {
  if (boundVao != name) {
    emscripten_glBindVertexArray(name);
    boundVao = name;
  }
}

void useUnit(GLenum unit) {
  if (activeUnit != unit) {
    emscripten_glActiveTexture(unit);
    activeUnit = unit;
  }
}

void useProgram(GLuint name) {
  if (usedProgram != name) {
    emscripten_glUseProgram(name);
    usedProgram = name;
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

// A texture binding GL asked for, as WebGL needs it for a draw or for a
// texture's picture and parameters: a text draw binds the font's again each
// time.
void applyTexture(GLuint name) {
  if (boundTextureApplied != name) {
    useUnit(GL_TEXTURE0 + fixedGl::kPictureUnit);
    emscripten_glBindTexture(GL_TEXTURE_2D, name);
    boundTextureApplied = name;
  }
}

void applySwitches(bool lines) {
  apply(blending, blending.asked);
  apply(depthTesting, depthTesting.asked);
  apply(culling, culling.asked && !lines);
  applyTexture(boundTexture);
}

bool textured() {
  const TextureState& texture = textures[boundTexture];
  return texturing && texture.hasPicture && !texture.wantsMipmaps;
}

void useProgramWith(const fixedGl::Program& program, ProgramValues& values,
                    const GLfloat* transform) {
  useProgram(program.name);
  if (std::memcmp(values.transform, transform, sizeof values.transform) != 0) {
    std::memcpy(values.transform, transform, sizeof values.transform);
    emscripten_glUniformMatrix4fv(program.transform, 1, GL_FALSE, values.transform);
  }
}

void useConstantColor(const GLfloat* color) {
  if (std::memcmp(constantColor, color, sizeof constantColor) != 0) {
    std::memcpy(constantColor, color, sizeof constantColor);
    emscripten_glVertexAttrib4fv(fixedGl::kColor, constantColor);
  }
}

// Every draw but wide lines: the arrays program, through a batch or as it
// comes.

// Triangles of draws that differ in nothing but their transform (the
// credits: 32 texts a frame, each a draw of its own in GL) are gathered and
// drawn as one, their vertices transformed here. The batch goes to WebGL
// before anything that would change what it draws, and at the latest once
// the script that drew it has run, before the browser shows the frame.
struct BatchKey {
  bool textured;
  GLuint texture;
  bool blending;
  bool depthTesting;
  bool culling;
  GLfloat color[4];

  bool operator==(const BatchKey& other) const {
    return textured == other.textured && texture == other.texture && blending == other.blending &&
           depthTesting == other.depthTesting && culling == other.culling &&
           std::memcmp(color, other.color, sizeof color) == 0;
  }
};

struct BatchVertex {
  GLfloat position[4];  // clip coordinates
  GLfloat texCoord[2];

  bool operator==(const BatchVertex& other) const {
    return position[0] == other.position[0] && position[1] == other.position[1] &&
           position[2] == other.position[2] && position[3] == other.position[3] &&
           texCoord[0] == other.texCoord[0] && texCoord[1] == other.texCoord[1];
  }
};

constexpr size_t kMostBatchVertices = 65536;  // 16-bit indices

struct Batch {
  BatchKey key = {};
  std::vector<BatchVertex> vertices;
  std::vector<GLushort> indices;
  bool flushAsked = false;
  GLuint vao = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
};
Batch batch;

constexpr GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Triangles of vertices, colours constant, texture coordinates as GL reads
// them, and few enough vertices for 16-bit indices.
bool batchable(GLenum mode, GLsizei count) {
  return (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP) && !colorArray.enabled &&
         vertexArray.type == GL_FLOAT && vertexArray.size >= 2 &&
         (!texCoordArray.enabled || (texCoordArray.type == GL_FLOAT && texCoordArray.size >= 2)) &&
         static_cast<size_t>(count) <= kMostBatchVertices;
}

void makeBatchVertexArray() {
  emscripten_glGenVertexArrays(1, &batch.vao);
  bindVao(batch.vao);
  emscripten_glGenBuffers(1, &batch.vertexBuffer);
  emscripten_glGenBuffers(1, &batch.indexBuffer);
  emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
  bindArrayBuffer(batch.vertexBuffer);
  emscripten_glEnableVertexAttribArray(fixedGl::kPosition);
  emscripten_glVertexAttribPointer(fixedGl::kPosition, 4, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                                   nullptr);
  emscripten_glEnableVertexAttribArray(fixedGl::kTexCoord);
  emscripten_glVertexAttribPointer(fixedGl::kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                                   reinterpret_cast<const void*>(offsetof(BatchVertex, texCoord)));
}

void flushBatch() {
  if (!batch.indices.empty()) {
    const BatchKey& key = batch.key;
    const int modulated = key.textured ? 1 : 0;
    useProgramWith(fixedGl::programs().arrays[modulated], arraysValues[modulated], kIdentity);
    if (batch.vao == 0) {
      makeBatchVertexArray();
    }
    bindVao(batch.vao);
    bindArrayBuffer(batch.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, batch.vertices.size() * sizeof(BatchVertex),
                            batch.vertices.data(), GL_STREAM_DRAW);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, batch.indices.size() * sizeof(GLushort),
                            batch.indices.data(), GL_STREAM_DRAW);
    useConstantColor(key.color);
    apply(blending, key.blending);
    apply(depthTesting, key.depthTesting);
    apply(culling, key.culling);
    applyTexture(key.texture);
    emscripten_glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()),
                              GL_UNSIGNED_SHORT, nullptr);
  }
  batch.vertices.clear();
  batch.indices.clear();
}

// A triangle of no area draws nothing: the strips' joins are left out.
void addTriangle(size_t a, size_t b, size_t c) {
  const std::vector<BatchVertex>& v = batch.vertices;
  if (v[a] == v[b] || v[b] == v[c] || v[a] == v[c]) {
    return;
  }
  for (const size_t index : {a, b, c}) {
    batch.indices.push_back(static_cast<GLushort>(index));
  }
}

void gather(GLenum mode, GLint first, GLsizei count) {
  BatchKey key = {textured(), boundTexture, blending.asked, depthTesting.asked, culling.asked, {}};
  std::memcpy(key.color, currentColor, sizeof key.color);
  if (!(key == batch.key) || batch.vertices.size() + count > kMostBatchVertices) {
    flushBatch();
    batch.key = key;
  }
  const GLfloat* m = fixedGl::transform();
  const size_t base = batch.vertices.size();
  for (GLsizei i = 0; i < count; ++i) {
    const GLfloat* p = reinterpret_cast<const GLfloat*>(vertexOf(vertexArray, first + i));
    const GLfloat v[4] = {p[0], p[1], vertexArray.size > 2 ? p[2] : 0,
                          vertexArray.size > 3 ? p[3] : 1};
    BatchVertex out = {};
    for (int row = 0; row < 4; ++row) {
      out.position[row] =
          m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    }
    if (texCoordArray.enabled) {
      const GLfloat* st = reinterpret_cast<const GLfloat*>(vertexOf(texCoordArray, first + i));
      out.texCoord[0] = st[0];
      out.texCoord[1] = st[1];
    }
    batch.vertices.push_back(out);
  }
  // A strip's odd triangles are wound the other way round: turned back.
  for (GLsizei t = 0; t + 2 < count; t += mode == GL_TRIANGLES ? 3 : 1) {
    const size_t at = base + t;
    if (mode == GL_TRIANGLE_STRIP && t % 2 == 1) {
      addTriangle(at + 1, at, at + 2);
    } else {
      addTriangle(at, at + 1, at + 2);
    }
  }
  if (!batch.flushAsked) {
    batch.flushAsked = true;
    EM_ASM({ queueMicrotask(function() { Module._fixedGlFlush(); }); });
  }
}

// Sends the bytes of `array` that vertices first to first + count - 1 read
// to the arrays program's buffer for `location`, and points the attribute
// there.
void stream(Attribute location, const ClientArray& array, bool normalized, GLint first,
            GLsizei count) {
  const GLsizei stride = strideOf(array);
  const uint8_t* from = vertexOf(array, first);
  const size_t bytes = static_cast<size_t>(count - 1) * stride + array.size * bytesOf(array.type);
  Stream& s = arraysVao.streams[location];
  if (s.buffer == 0) {
    emscripten_glGenBuffers(1, &s.buffer);
  }
  bindArrayBuffer(s.buffer);
  emscripten_glBufferData(GL_ARRAY_BUFFER, bytes, from, GL_STREAM_DRAW);
  // New storage leaves the pointer as it was: it names the buffer, not it.
  Pointer& now = arraysVao.pointers[location];
  const Pointer wanted = {array.size, array.type, normalized, stride, true};
  if (!now.enabled) {
    emscripten_glEnableVertexAttribArray(location);
  }
  if (now.size != wanted.size || now.type != wanted.type || now.normalized != wanted.normalized ||
      now.stride != wanted.stride) {
    emscripten_glVertexAttribPointer(location, array.size, array.type, normalized, stride, nullptr);
  }
  now = wanted;
}

// Leaves `location` to the generic value.
void unstream(Attribute location) {
  Pointer& now = arraysVao.pointers[location];
  if (now.enabled) {
    emscripten_glDisableVertexAttribArray(location);
    now.enabled = false;
  }
}

void drawAsTheyAre(GLenum mode, GLint first, GLsizei count) {
  flushBatch();
  const int modulated = textured() ? 1 : 0;
  useProgramWith(fixedGl::programs().arrays[modulated], arraysValues[modulated],
                 fixedGl::transform());
  if (arraysVao.name == 0) {
    emscripten_glGenVertexArrays(1, &arraysVao.name);
  }
  bindVao(arraysVao.name);
  stream(fixedGl::kPosition, vertexArray, false, first, count);
  if (colorArray.enabled) {
    // GL turns integer colour components into [0, 1] (or [-1, 1]).
    stream(fixedGl::kColor, colorArray, colorArray.type != GL_FLOAT, first, count);
  } else {
    unstream(fixedGl::kColor);
    useConstantColor(currentColor);
  }
  if (texCoordArray.enabled) {
    stream(fixedGl::kTexCoord, texCoordArray, false, first, count);
  } else {
    unstream(fixedGl::kTexCoord);
  }
  applySwitches(false);
  emscripten_glDrawArrays(mode, 0, count);
}

// Wide lines: the lines program.

// FNV-1a over 32-bit words, in four lanes side by side so that their
// multiplications need not wait for one another.
uint32_t hashOf(const uint8_t* bytes, size_t size) {
  constexpr uint32_t kPrime = 16777619u;
  uint32_t lanes[4] = {2166136261u, 2166136261u, 2166136261u, 2166136261u};
  size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    uint32_t words[4];
    std::memcpy(words, bytes + at, sizeof words);
    for (int k = 0; k < 4; ++k) {
      lanes[k] = (lanes[k] ^ words[k]) * kPrime;
    }
  }
  for (; at + 4 <= size; at += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    lanes[0] = (lanes[0] ^ word) * kPrime;
  }
  uint32_t hash = lanes[0];
  for (int k = 1; k < 4; ++k) {
    hash = (hash ^ lanes[k]) * kPrime;
  }
  return hash;
}

// Room for `count` texels in whole rows; returns where the texels go.
uint8_t* makeRoom(LineTexels& texels, GLsizei count) {
  const GLsizei rows = (count + kLineTextureWidth - 1) / kLineTextureWidth;
  texels.next.resize(static_cast<size_t>(kLineTextureWidth) * rows * texels.texelBytes);
  texels.nextCount = count;
  return texels.next.data();
}

// Binds a texture that holds the next texels, sending them when none does.
void useNext(LineTexels& texels) {
  TexelSlot* slot = nullptr;
  for (TexelSlot& candidate : texels.slots) {
    if (candidate.hash == texels.nextHash && candidate.count == texels.nextCount &&
        std::memcmp(candidate.texels.data(), texels.next.data(),
                    static_cast<size_t>(texels.nextCount) * texels.texelBytes) == 0) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) {
    useUnit(texels.unit);
    slot = &texels.slots[0];
    for (TexelSlot& candidate : texels.slots) {
      if (candidate.lastUse < slot->lastUse) {
        slot = &candidate;
      }
    }
    if (slot->name == 0) {
      emscripten_glGenTextures(1, &slot->name);
      emscripten_glBindTexture(GL_TEXTURE_2D, slot->name);
      emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
      emscripten_glBindTexture(GL_TEXTURE_2D, slot->name);
    }
    texels.bound = slot->name;
    std::swap(slot->texels, texels.next);
    slot->count = texels.nextCount;
    slot->hash = texels.nextHash;
    const GLsizei rows =
        static_cast<GLsizei>(slot->texels.size() / texels.texelBytes / kLineTextureWidth);
    if (slot->rows == rows) {
      emscripten_glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kLineTextureWidth, rows, texels.format,
                                 texels.type, slot->texels.data());
    } else {
      emscripten_glTexImage2D(GL_TEXTURE_2D, 0, texels.internalFormat, kLineTextureWidth, rows, 0,
                              texels.format, texels.type, slot->texels.data());
      slot->rows = rows;
    }
  }
  if (texels.bound != slot->name) {
    useUnit(texels.unit);
    emscripten_glBindTexture(GL_TEXTURE_2D, slot->name);
    texels.bound = slot->name;
  }
  slot->lastUse = ++texels.uses;
}

// The vertex array's ends as GL reads them: a missing z is 0, w is 1.
void fillEnds(GLint first, GLsizei count) {
  uint8_t* texels = makeRoom(lineEnds, count);
  GLfloat* out = reinterpret_cast<GLfloat*>(texels);
  const GLint size = vertexArray.size;
  for (GLsizei i = 0; i < count; ++i, out += 4) {
    const GLfloat* end = reinterpret_cast<const GLfloat*>(vertexOf(vertexArray, first + i));
    out[0] = end[0];
    out[1] = end[1];
    out[2] = size > 2 ? end[2] : 0;
    out[3] = size > 3 ? end[3] : 1;
  }
  lineEnds.nextHash = hashOf(texels, static_cast<size_t>(count) * 16);
  useNext(lineEnds);
}

void fillColors(GLint first, GLsizei count) {
  uint8_t* out = makeRoom(lineColors, count);
  const GLsizei stride = strideOf(colorArray);
  const uint8_t* from = vertexOf(colorArray, first);
  if (stride == 4) {
    std::memcpy(out, from, static_cast<size_t>(count) * 4);
  } else {
    for (GLsizei i = 0; i < count; ++i) {
      std::memcpy(out + static_cast<size_t>(i) * 4, from + static_cast<size_t>(i) * stride, 4);
    }
  }
  lineColors.nextHash = hashOf(out, static_cast<size_t>(count) * 4);
  useNext(lineColors);
}

// Grows the index buffer to `lines` quads: corners 0, 1, 2 and 2, 1, 3.
void indexLines(GLsizei lines) {
  if (linesVao == 0) {
    emscripten_glGenVertexArrays(1, &linesVao);
    emscripten_glGenBuffers(1, &lineIndices);
  }
  bindVao(linesVao);
  if (lines <= indexedLines) {
    return;
  }
  std::vector<GLuint> indices(static_cast<size_t>(lines) * 6);
  constexpr GLuint kCorners[6] = {0, 1, 2, 2, 1, 3};
  for (GLsizei line = 0; line < lines; ++line) {
    for (int k = 0; k < 6; ++k) {
      indices[static_cast<size_t>(line) * 6 + k] = 4 * static_cast<GLuint>(line) + kCorners[k];
    }
  }
  emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndices);
  emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLuint), indices.data(),
                          GL_STATIC_DRAW);
  indexedLines = lines;
}

void setLineUniforms(const fixedGl::LineProgram& program, ProgramValues& values) {
  const GLfloat size[2] = {static_cast<GLfloat>(viewport[2]), static_cast<GLfloat>(viewport[3])};
  if (std::memcmp(values.viewport, size, sizeof size) != 0) {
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
  const int colored = colorArray.enabled ? 1 : 0;
  if (values.colored != colored) {
    emscripten_glUniform1i(program.colored, colored);
    values.colored = colored;
  }
  if (!colored && std::memcmp(values.flatColor, currentColor, sizeof currentColor) != 0) {
    emscripten_glUniform4fv(program.flatColor, 1, currentColor);
    std::memcpy(values.flatColor, currentColor, sizeof currentColor);
  }
}

// Lines first to first + 2 * lines - 1 as one quad each.
void drawWideLines(GLint first, GLsizei lines) {
  flushBatch();
  const int modulated = textured() ? 1 : 0;
  const fixedGl::LineProgram& program = fixedGl::programs().lines[modulated];
  useProgramWith(program, linesValues[modulated], fixedGl::transform());
  setLineUniforms(program, linesValues[modulated]);
  fillEnds(first, 2 * lines);
  if (colorArray.enabled) {
    fillColors(first, 2 * lines);
  }
  indexLines(lines);
  applySwitches(true);
  emscripten_glDrawElements(GL_TRIANGLES, 6 * lines, GL_UNSIGNED_INT, nullptr);
}

// The quads read float ends and 4-byte colours; other lines go to WebGL as
// they are, a pixel wide.
bool quadsCanRead() {
  return vertexArray.type == GL_FLOAT && vertexArray.size >= 2 &&
         (!colorArray.enabled || (colorArray.type == GL_UNSIGNED_BYTE && colorArray.size == 4));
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
      flushBatch();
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

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (!vertexArray.enabled || first < 0 || count <= 0) {
    return;
  }
  if (!viewportKnown) {
    emscripten_glGetIntegerv(GL_VIEWPORT, viewport);
    viewportKnown = true;
  }
  if (mode == GL_LINES && lineWidth * widthScale > 1 && quadsCanRead()) {
    if (count >= 2) {
      drawWideLines(first, count / 2);
    }
  } else if (batchable(mode, count)) {
    gather(mode, first, count);
  } else {
    drawAsTheyAre(mode, first, count);
  }
}

// The end of the script that drew the batch.
extern "C" EMSCRIPTEN_KEEPALIVE void fixedGlFlush() {
  batch.flushAsked = false;
  flushBatch();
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
    flushBatch();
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
  flushBatch();
  emscripten_glCullFace(mode);
}

void glFrontFace(GLenum mode) {
  flushBatch();
  emscripten_glFrontFace(mode);
}

void glDepthFunc(GLenum func) {
  flushBatch();
  emscripten_glDepthFunc(func);
}

void glBlendFunc(GLenum source, GLenum destination) {
  if (blendFactors[0] != source || blendFactors[1] != destination) {
    flushBatch();
    emscripten_glBlendFunc(source, destination);
    blendFactors[0] = source;
    blendFactors[1] = destination;
  }
}

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  emscripten_glClearColor(red, green, blue, alpha);
}

void glClear(GLbitfield mask) {
  flushBatch();
  emscripten_glClear(mask);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  flushBatch();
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
  flushBatch();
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
  flushBatch();
  applyTexture(boundTexture);
  useUnit(GL_TEXTURE0 + fixedGl::kPictureUnit);
  emscripten_glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                          pixels);
  if (target == GL_TEXTURE_2D && level == 0) {
    textureState(boundTexture).hasPicture = width > 0 && height > 0;
  }
}

void glTexParameteri(GLenum target, GLenum name, GLint value) {
  flushBatch();
  applyTexture(boundTexture);
  useUnit(GL_TEXTURE0 + fixedGl::kPictureUnit);
  emscripten_glTexParameteri(target, name, value);
  setTextureParameter(target, name, value);
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value) {
  flushBatch();
  applyTexture(boundTexture);
  useUnit(GL_TEXTURE0 + fixedGl::kPictureUnit);
  emscripten_glTexParameterf(target, name, value);
  setTextureParameter(target, name, static_cast<GLint>(value));
}

void setLineWidthScale(float scale) {
  widthScale = scale > 0 ? scale : 1;
}
