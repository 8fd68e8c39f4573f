// fontinfo -- prints what loadFontMetrics stores for a font metrics file:
// lineHeight, base and one line per glyph code 0 to 127, each float as the
// stored 32-bit value with %.9g (enough digits to give it back exactly).
#include <cstdio>

#include "assets/bitmap_font.h"

namespace {

void printGlyph(int code, const GlyphMetrics& g) {
  std::printf("glyph %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", code, g.texLeft, g.texTop,
              g.texRight, g.texBottom, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance);
}

// A folder opens on Linux but fails its first read: it counts as unopenable.
bool canRead(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  std::fgetc(file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fontinfo PATH\n");
    return 2;
  }
  // The reader is silent about a file it cannot open, so look first.
  if (!canRead(argv[1])) {
    std::fprintf(stderr, "fontinfo: cannot open %s\n", argv[1]);
    return 1;
  }

  static BitmapFont metrics;  // zero-filled, like the demo's font at start
  metrics.loadFontMetrics(argv[1]);
  std::printf("lineHeight %.9g\nbase %.9g\n", metrics.lineHeight, metrics.base);
  for (int code = 0; code < kGlyphCount; ++code) {
    printGlyph(code, metrics.glyphs[code]);
  }
  return 0;
}
