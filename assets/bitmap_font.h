// BitmapFont: the credits font, a texture holding every character's image
// plus per-character metrics read from the font metrics file. loadFontMetrics
// fills the metrics (assets/bitmap_font.cpp); drawText draws a line of text
// with them (render/text.cpp).
#pragma once

#include <cstdint>

struct GlyphMetrics {
  float texLeft;    // s of the left edge
  float texTop;     // t of the top edge
  float texRight;   // s of the right edge
  float texBottom;  // t of the bottom edge
  float width;      // font-picture pixels, also virtual-screen units at scale 1
  float height;
  float xOffset;   // pen to the glyph's left edge
  float yOffset;   // top of the text line (y - base) down to the glyph's top edge
  float xAdvance;  // pen movement after the glyph
};

constexpr int kGlyphCount = 128;

// What loadFontMetrics made of a metrics file; it prints nothing, its caller
// tells the viewer.
enum class FontMetricsRead {
  kRead,
  kUnreadable,     // the font is unchanged
  kNoTextureSize,  // read, but the header gives no texture width and height, so
                   // the glyphs' texture coordinates are not numbers (a file
                   // with line feeds alone has its header on the third line)
};

class BitmapFont {
 public:
  // Fills lineHeight, base and the glyphs named by records from the metrics
  // file; a file that cannot be opened leaves the font unchanged.
  FontMetricsRead loadFontMetrics(const char* path);

  // Draws `text` on the virtual 640 x 480 screen: pen start x, baseline y,
  // enlarged by `scale` about the screen centre, added to the frame.
  void drawText(const char* text, float x, float y, float scale) const;

  uint32_t textureId;  // GL texture of the font picture, 0 when none
  float lineHeight;
  float base;  // top of a text line to its baseline
  GlyphMetrics glyphs[kGlyphCount];
};

// The demo's one font, zero-filled at start.
extern BitmapFont font;
