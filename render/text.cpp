// render/text.cpp -- one line of bitmap-font text as a single textured
// triangle strip, added to the frame over the scene.
// Line state and draws go through lineGl:: (platform/line_gl.h): GL itself on
// the desktop, wide lines drawn as quads in the browser.
#include "render/text.h"

#include <SDL_opengl.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/line_gl.h"

namespace {

constexpr int kVerticesPerChar = 8;
constexpr int kPositionFloats = 3;
constexpr int kTexCoordFloats = 2;

// Longest text whose vertex count 8n - 4 still fits a GLsizei.
constexpr size_t kMaxTextLength = (static_cast<size_t>(INT_MAX) + 4) / kVerticesPerChar;

// Stands in for codes beyond the table: no area, no pen movement.
constexpr GlyphMetrics kEmptyGlyph{};

const GlyphMetrics& glyphFor(const BitmapFont& font, char c) {
  const unsigned char code = static_cast<unsigned char>(c);
  return code < kGlyphCount ? font.glyphs[code] : kEmptyGlyph;
}

void copyVertex(float* positions, float* texCoords, int to, int from) {
  std::memcpy(positions + to * kPositionFloats, positions + from * kPositionFloats,
              kPositionFloats * sizeof(float));
  std::memcpy(texCoords + to * kTexCoordFloats, texCoords + from * kTexCoordFloats,
              kTexCoordFloats * sizeof(float));
}

// Virtual point (px, py) to normalised device coordinates at Z = 1.
void putVertex(float* positions, float* texCoords, int index, double px, double py, float s,
               float t) {
  float* p = positions + index * kPositionFloats;
  p[0] = static_cast<float>(px * kVirtualToNdcX - 1.0);
  p[1] = static_cast<float>(1.0 - py * kVirtualToNdcY);
  p[2] = 1.0f;
  float* st = texCoords + index * kTexCoordFloats;
  st[0] = s;
  st[1] = t;
}

}  // namespace

int buildTextStrip(const BitmapFont& font, const char* text, float x, float y, float* positions,
                   float* texCoords) {
  const int length = static_cast<int>(std::strlen(text));
  double pen = x;
  for (int i = 0; i < length; ++i) {
    const GlyphMetrics& g = glyphFor(font, text[i]);
    const double left = pen + g.xOffset;
    const double right = left + g.width;
    const double top = static_cast<double>(y) + g.yOffset - font.base;
    const double bottom = top + g.height;
    const int first = i * kVerticesPerChar;
    putVertex(positions, texCoords, first + 0, left, top, g.texLeft, g.texTop);
    putVertex(positions, texCoords, first + 1, right, top, g.texRight, g.texTop);
    putVertex(positions, texCoords, first + 2, left, bottom, g.texLeft, g.texBottom);
    putVertex(positions, texCoords, first + 3, right, bottom, g.texRight, g.texBottom);
    copyVertex(positions, texCoords, first + 4, first + 3);
    copyVertex(positions, texCoords, first + 5, first + 3);
    if (i > 0) {
      // Join the previous quad to this one through triangles of no area.
      copyVertex(positions, texCoords, first - 2, first);
      copyVertex(positions, texCoords, first - 1, first);
    }
    pen += g.xAdvance;
  }
  return length > 0 ? length * kVerticesPerChar - 4 : 0;
}

void BitmapFont::drawText(const char* text, float x, float y, float scale) const {
  lineGl::matrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  lineGl::matrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  lineGl::color4f(1.0f, 1.0f, 1.0f, 1.0f);

  // Without its arrays the call draws nothing, but still leaves the state
  // behind that the scene relies on from the next frame on.
  const size_t length = std::strlen(text);
  const size_t vertexCount = length * kVerticesPerChar;
  float* positions = nullptr;
  float* texCoords = nullptr;
  if (length <= kMaxTextLength) {
    positions = static_cast<float*>(std::malloc(vertexCount * kPositionFloats * sizeof(float)));
    texCoords = static_cast<float*>(std::malloc(vertexCount * kTexCoordFloats * sizeof(float)));
  }
  int drawCount = 0;
  if (length > 0 && positions != nullptr && texCoords != nullptr) {
    drawCount = buildTextStrip(*this, text, x, y, positions, texCoords);
  }

  // Enlarges about the screen centre, which is the NDC origin.
  glScalef(scale, scale, 1.0f);

  lineGl::enable(GL_TEXTURE_2D);
  lineGl::enableClientState(GL_VERTEX_ARRAY);
  lineGl::enableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindTexture(GL_TEXTURE_2D, textureId);
  lineGl::disable(GL_CULL_FACE);  // the quads wind clockwise on screen
  lineGl::enable(GL_LINE_SMOOTH);
  lineGl::hint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  lineGl::enable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);

  lineGl::vertexPointer(kPositionFloats, GL_FLOAT, 0, positions);
  glTexCoordPointer(kTexCoordFloats, GL_FLOAT, 0, texCoords);
  if (drawCount > 0) {
    lineGl::drawArrays(GL_TRIANGLE_STRIP, 0, drawCount);
  }

  lineGl::disableClientState(GL_VERTEX_ARRAY);
  lineGl::disableClientState(GL_TEXTURE_COORD_ARRAY);
  lineGl::disable(GL_TEXTURE_2D);
  lineGl::disable(GL_BLEND);
  std::free(positions);
  std::free(texCoords);

  lineGl::matrixMode(GL_PROJECTION);
  glPopMatrix();
  lineGl::matrixMode(GL_MODELVIEW);
  glPopMatrix();
}
