// assets/bitmap_font.cpp -- the font metrics reader: header and glyph records
// of the metrics file into the font.
#include "assets/bitmap_font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "assets/font_metrics_parser.h"
#include "assets/token_list.h"

BitmapFont font;

namespace {

// Larger files are not read: the splitter counts items in 32 bits, and a text
// of at most this many bytes holds at most INT32_MAX items.
constexpr long kMaxTextBytes = INT32_MAX - 1;

// An integer read saturates here; anything this large is no character code.
constexpr int64_t kIntegerLimit = int64_t{1} << 31;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Optional sign, then decimal digits, up to the first other character. A field
// without a leading number, or a missing field (null), reads as 0.
int64_t readInteger(const char* field) {
  if (field == nullptr) {
    return 0;
  }
  const bool negative = *field == '-';
  if (*field == '+' || *field == '-') {
    ++field;
  }
  int64_t value = 0;
  for (; isDigit(*field); ++field) {
    value = std::min(value * 10 + (*field - '0'), kIntegerLimit);
  }
  return negative ? -value : value;
}

// Optional sign, digits with an optional "." before, among or after them (at
// least one digit), optional exponent (e or E, optional sign, digits);
// reading stops at the first character that does not fit. No hexadecimal, no
// "inf" or "nan", and the point is "." whatever the locale. A field without a
// leading number, or a missing field (null), reads as 0. Beyond the double
// range a number becomes an infinity, below it a zero, keeping its sign.
double readDecimal(const char* field) {
  if (field == nullptr) {
    return 0.0;
  }
  const bool negative = *field == '-';
  if (*field == '+' || *field == '-') {
    ++field;
  }
  const char* end = field;
  bool hasDigits = false;
  for (; isDigit(*end); ++end) {
    hasDigits = true;
  }
  if (*end == '.') {
    for (++end; isDigit(*end); ++end) {
      hasDigits = true;
    }
  }
  if (!hasDigits) {
    return 0.0;
  }
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') {
      ++exponent;
    }
    if (isDigit(*exponent)) {
      for (end = exponent; isDigit(*end); ++end) {
      }
    }
  }
  // The span now holds only what the grammar allows, so strtod cannot meet
  // the special forms it would otherwise accept. It rounds correctly, gives
  // an infinity above the double range and a zero below it, and reads "." as
  // the point: no locale is ever set. (It, not from_chars, because the
  // browser build's C++ library has no from_chars for doubles.)
  const double value = std::strtod(std::string(field, end).c_str(), nullptr);
  return negative ? -value : value;
}

// Rounds to the nearest float. Beyond the float range the result is the
// infinity IEEE rounding gives, without relying on an out-of-range conversion.
float toFloat(double value) {
  constexpr double kOverflow = 0x1.ffffffp+127;  // FLT_MAX plus half its last unit
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (value >= kOverflow) {
    return kInfinity;
  }
  if (value <= -kOverflow) {
    return -kInfinity;
  }
  return static_cast<float>(value);
}

// A record holds up to eight fields: code, x, y, width, height, xOffset,
// yOffset, xAdvance. Fields a short record lacks read as 0. A zero texture
// size gives the IEEE quotient (an infinity, or NaN for 0 / 0), as stored.
void storeGlyph(GlyphMetrics& glyph, const TokenList& fields, float textureWidth,
                float textureHeight) {
  glyph.texLeft = toFloat(readDecimal(fields.at(1)) / textureWidth);
  glyph.texTop = toFloat(readDecimal(fields.at(2)) / textureHeight);
  glyph.width = toFloat(readDecimal(fields.at(3)));
  const double height = readDecimal(fields.at(4));
  glyph.height = toFloat(height);
  // The right edge adds the stored (rounded) width; the bottom edge adds the
  // height as read, before rounding.
  glyph.texRight = toFloat(double{glyph.texLeft} + double{glyph.width} / textureWidth);
  glyph.texBottom = toFloat(double{glyph.texTop} + height / textureHeight);
  glyph.xOffset = toFloat(readDecimal(fields.at(5)));
  glyph.yOffset = toFloat(readDecimal(fields.at(6)));
  glyph.xAdvance = toFloat(readDecimal(fields.at(7)));
}

bool isSize(float pixels) {
  return std::isfinite(pixels) && pixels > 0;
}

long fileSize(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    return -1;
  }
  return size;
}

// The file's bytes, no newline translation, with a NUL after them; null when
// the file cannot be opened, sized (a pipe), held (too large) or read (a
// directory). Free with std::free.
char* readText(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return nullptr;
  }
  const long size = fileSize(file);
  char* text = nullptr;
  if (size >= 0 && size <= kMaxTextBytes) {
    text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  }
  if (text != nullptr) {
    const size_t length = std::fread(text, 1, static_cast<size_t>(size), file);
    text[length] = '\0';
    if (std::ferror(file)) {
      std::free(text);
      text = nullptr;
    }
  }
  std::fclose(file);
  return text;
}

}  // namespace

// Items 0 and 1 of the text are not read, item 2 is the header and every later
// item a glyph record or skipped. Carriage return and line feed each end an
// item, so with CR+LF line ends the header is the second line. A missing
// header item or header field reads as 0; records whose code lies outside
// 0 to 127 are ignored.
bool parseFontMetrics(BitmapFont& font, const char* text) {
  TokenList lines;
  lines.split(text, "\r\n");
  TokenList fields;
  fields.split(lines.at(2), ",");
  font.lineHeight = toFloat(readDecimal(fields.at(0)));
  font.base = toFloat(readDecimal(fields.at(1)));
  const float textureWidth = toFloat(readDecimal(fields.at(2)));
  const float textureHeight = toFloat(readDecimal(fields.at(3)));

  for (int32_t i = 3; i < lines.count(); ++i) {
    fields.split(lines.at(i), "=,");
    if (fields.count() <= 1 || fields.at(0)[0] == ';') {
      continue;
    }
    const int64_t code = readInteger(fields.at(0));
    if (code >= 0 && code < kGlyphCount) {
      storeGlyph(font.glyphs[code], fields, textureWidth, textureHeight);
    }
  }
  return isSize(textureWidth) && isSize(textureHeight);
}

FontMetricsRead BitmapFont::loadFontMetrics(const char* path) {
  char* text = readText(path);
  if (text == nullptr) {
    return FontMetricsRead::kUnreadable;
  }
  const bool sized = parseFontMetrics(*this, text);
  std::free(text);
  return sized ? FontMetricsRead::kRead : FontMetricsRead::kNoTextureSize;
}
