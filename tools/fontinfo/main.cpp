// fontinfo -- prints what loadFontMetrics stores for a font metrics file:
// lineHeight, base and one line per glyph code 0 to 127, each float as the
// stored 32-bit value with %.9g (enough digits to give it back exactly).
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/bitmap_font.h"
#include "assets/file_problem.h"

namespace {

void printGlyph(int code, const GlyphMetrics& g) {
  std::printf("glyph %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", code, g.texLeft, g.texTop,
              g.texRight, g.texBottom, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance);
}

constexpr char kUsage[] =
    "usage: fontinfo PATH\n"
    "\n"
    "Prints what the demo's font metrics reader stores for the metrics file PATH:\n"
    "lineHeight, base, then one line per glyph code 0 to 127 with its nine\n"
    "fields (texLeft texTop texRight texBottom width height xOffset yOffset\n"
    "xAdvance), each float exactly as stored.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The reader only says that it could not read the file; the system says why.
  const std::string problem = fileProblem(argv[1]);
  if (!problem.empty()) {
    std::fprintf(stderr, "fontinfo: %s %s\n", argv[1], problem.c_str());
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
