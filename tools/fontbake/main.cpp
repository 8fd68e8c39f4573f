// fontbake -- bakes the credits font: renders characters 32 to 126 of a
// TrueType font with FreeType and writes the font picture (05font06.bmp, a
// 24-bit BMP with power-of-two sides, white glyphs anti-aliased on black) and
// its metrics file (05font06.ini, CR+LF line ends) into OUTDIR.
// The same font file, size and FreeType build give the same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/bmp_writer.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kDefaultSize = 22;  // pixels per em
constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
// Black texels around every glyph, so that linear filtering at a glyph's edge
// blends with black rather than with a neighbour (or, through repeat
// wrapping, with the picture's far side).
constexpr int kPadding = 2;

struct Glyph {
  int code;
  int width, height;  // bitmap size in pixels
  int left, top;  // bitmap_left, bitmap_top: pen to the bitmap's left edge, baseline up to its top
  int advance;    // pixels
  std::vector<uint8_t> coverage;  // width * height, top row first
  int x = 0, y = 0;               // place in the picture, y from the top row
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;  // width * height, top row first
};

// Start-up leaves this texture bound, so the demo's very first frame draws
// its lines through it at texture coordinate (0, 0), where linear filtering
// with repeat wrapping averages the four corner texels. White corners let
// that frame show the grains in their own colours; kPadding keeps every
// glyph's texels away from them.
void whitenCorners(Picture& picture) {
  const int right = picture.width - 1;
  const int bottom = picture.height - 1;
  for (const int at : {0, right, bottom * picture.width, bottom * picture.width + right}) {
    picture.grey[static_cast<size_t>(at)] = 255;
  }
}

int nextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) {
    p *= 2;
  }
  return p;
}

bool renderGlyphs(FT_Face face, std::vector<Glyph>& glyphs) {
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
      std::fprintf(stderr, "fontbake: cannot render character %d\n", code);
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph{code,
                static_cast<int>(bitmap.width),
                static_cast<int>(bitmap.rows),
                slot->bitmap_left,
                slot->bitmap_top,
                static_cast<int>((slot->advance.x + 32) >> 6),
                {}};
    for (int row = 0; row < glyph.height; ++row) {
      const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      glyph.coverage.insert(glyph.coverage.end(), src, src + glyph.width);
    }
    glyphs.push_back(std::move(glyph));
  }
  return true;
}

// Places the glyphs in code order on shelves `width` pixels wide; returns the
// height used.
int packShelves(std::vector<Glyph>& glyphs, int width) {
  int x = kPadding, y = kPadding, shelfHeight = 0;
  for (Glyph& glyph : glyphs) {
    if (x + glyph.width + kPadding > width) {
      x = kPadding;
      y += shelfHeight + kPadding;
      shelfHeight = 0;
    }
    glyph.x = x;
    glyph.y = y;
    x += glyph.width + kPadding;
    shelfHeight = std::max(shelfHeight, glyph.height);
  }
  return y + shelfHeight + kPadding;
}

// The power-of-two picture of least area that holds every glyph (the more
// nearly square one on a tie), with the glyphs placed on it.
Picture packGlyphs(std::vector<Glyph>& glyphs) {
  int widest = 0;
  for (const Glyph& glyph : glyphs) {
    widest = std::max(widest, glyph.width + 2 * kPadding);
  }
  int bestWidth = 0, bestHeight = 0;
  for (int width = nextPowerOfTwo(widest); width <= 4096; width *= 2) {
    const int height = nextPowerOfTwo(packShelves(glyphs, width));
    const int64_t area = int64_t{width} * height;
    const int64_t bestArea = int64_t{bestWidth} * bestHeight;
    const bool squarer = std::max(width, height) < std::max(bestWidth, bestHeight);
    if (bestWidth == 0 || area < bestArea || (area == bestArea && squarer)) {
      bestWidth = width;
      bestHeight = height;
    }
  }
  packShelves(glyphs, bestWidth);

  Picture picture;
  picture.width = bestWidth;
  picture.height = bestHeight;
  picture.grey.assign(static_cast<size_t>(bestWidth) * bestHeight, 0);
  for (const Glyph& glyph : glyphs) {
    for (int row = 0; row < glyph.height; ++row) {
      std::memcpy(&picture.grey[static_cast<size_t>(glyph.y + row) * bestWidth + glyph.x],
                  &glyph.coverage[static_cast<size_t>(row) * glyph.width], glyph.width);
    }
  }
  whitenCorners(picture);
  return picture;
}

// The picture as 24-bit RGB, grey on every channel.
std::vector<uint8_t> toRgb(const Picture& picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.grey.size() * 3);
  for (uint8_t grey : picture.grey) {
    rgb.insert(rgb.end(), {grey, grey, grey});
  }
  return rgb;
}

// Line 0 is free text, line 1 the header, then one record per glyph.
std::string encodeMetrics(FT_Face face, int pixelSize, const Picture& picture,
                          const std::vector<Glyph>& glyphs) {
  const FT_Size_Metrics& size = face->size->metrics;
  const int lineHeight = static_cast<int>((size.height + 32) >> 6);
  const int base = static_cast<int>((size.ascender + 63) >> 6);  // ascender, whole pixels
  char line[256];
  std::snprintf(line, sizeof line, "%s %s, %d px, characters %d to %d\r\n", face->family_name,
                face->style_name, pixelSize, kFirstCode, kLastCode);
  std::string out = line;
  std::snprintf(line, sizeof line, "%d,%d,%d,%d\r\n", lineHeight, base, picture.width,
                picture.height);
  out += line;
  for (const Glyph& g : glyphs) {
    // yOffset runs down from the line's top (baseline - base) to the glyph's top.
    std::snprintf(line, sizeof line, "%d=%d,%d,%d,%d,%d,%d,%d\r\n", g.code, g.x, g.y, g.width,
                  g.height, g.left, base - g.top, g.advance);
    out += line;
  }
  return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "fontbake: cannot write %s\n", path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "fontbake: cannot write %s\n", path.c_str());
  }
  return written && closed;
}

int usage() {
  std::fprintf(stderr, "usage: fontbake [--font TTF] [--size PX] OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* fontPath = kDefaultFont;
  int pixelSize = kDefaultSize;
  const char* outDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--font" && i + 1 < argc) {
      fontPath = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      pixelSize = std::atoi(argv[++i]);
      if (pixelSize < 4 || pixelSize > 256) {
        return usage();
      }
    } else if (outDir == nullptr && arg.rfind("--", 0) != 0) {
      outDir = argv[i];
    } else {
      return usage();
    }
  }
  if (outDir == nullptr) {
    return usage();
  }

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath, 0, &face) != 0) {
    std::fprintf(stderr, "fontbake: cannot load font %s\n", fontPath);
    return 1;
  }
  std::vector<Glyph> glyphs;
  if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0 || !renderGlyphs(face, glyphs)) {
    return 1;
  }
  const Picture picture = packGlyphs(glyphs);
  const std::string dir = outDir;
  const bool written =
      writeFile(dir + "/05font06.bmp",
                encodeBmp24(picture.width, picture.height, toRgb(picture))) &&
      writeFile(dir + "/05font06.ini", encodeMetrics(face, pixelSize, picture, glyphs));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return written ? 0 : 1;
}
