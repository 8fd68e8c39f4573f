// Tests of the font metrics reader: file layout, records, bad input and the
// number grammar, through loadFontMetrics on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "assets/bitmap_font.h"
#include "tests/support/files.h"

namespace {

const std::string kDir = makeTempDir();

// Writes the bytes to font.ini in the shared folder and reads them into a value-initialized font,
// so every field the reader leaves alone stays zero; the returned status is dropped.
BitmapFont load(const std::string& bytes) {
  BitmapFont font{};
  font.loadFontMetrics(writeFile(kDir, "font.ini", bytes).c_str());
  return font;
}

// The glyph's nine fields in declaration order.
std::vector<float> fieldsOf(const GlyphMetrics& g) {
  return {g.texLeft, g.texTop,  g.texRight, g.texBottom, g.width,
          g.height,  g.xOffset, g.yOffset,  g.xAdvance};
}

// Compares raw bytes against a value-initialized glyph, so a field read as -0.0 or NaN still
// counts as filled even though it compares equal to, or unequal to, zero as a float.
bool isZero(const GlyphMetrics& g) {
  const GlyphMetrics zero{};
  return std::memcmp(&g, &zero, sizeof g) == 0;
}

// Codes whose glyph is not all zero.
std::vector<int> filledCodes(const BitmapFont& font) {
  std::vector<int> codes;
  for (int code = 0; code < kGlyphCount; ++code) {
    if (!isZero(font.glyphs[code])) {
      codes.push_back(code);
    }
  }
  return codes;
}

// The first line is skipped text; the second gives lineHeight 32, base 26 and a texture of 256 by
// 128, the divisors for every texture coordinate in the tests that use it.
const std::string kHeader = "any text\r\n32,26,256,128\r\n";

TEST(FontMetrics, ReadsTheExampleFile) {
  BitmapFont font{};
  font.textureId = 7;
  // Worked: for 65 the pixel rectangle x 0, y 0, width 18, height 24 gives texRight 18/256 =
  // 0.0703125 and texBottom 24/128 = 0.1875; for 66, x 18 gives texLeft 0.0703125 and texRight
  // (18+16)/256 = 0.1328125.
  const std::string path = writeFile(kDir, "example.ini",
                                     kHeader +
                                         "; capitals\r\n"
                                         "65=0,0,18,24,1,3,20\r\n"
                                         "66 = 18, 0, 16, 24, 1, 3, 18\r\n"
                                         "\r\n");
  font.loadFontMetrics(path.c_str());
  // The reader must not touch textureId, so the 7 set before loading is still there afterwards.
  EXPECT_EQ(font.textureId, 7u);
  EXPECT_EQ(font.lineHeight, 32.0f);
  EXPECT_EQ(font.base, 26.0f);
  EXPECT_EQ(fieldsOf(font.glyphs[65]),
            (std::vector<float>{0, 0, 0.0703125f, 0.1875f, 18, 24, 1, 3, 20}));
  EXPECT_EQ(fieldsOf(font.glyphs[66]),
            (std::vector<float>{0.0703125f, 0, 0.1328125f, 0.1875f, 16, 24, 1, 3, 18}));
  EXPECT_EQ(filledCodes(font), (std::vector<int>{65, 66}));
}

// Lines: text, A header, B header, then a record. With CR+LF the header is
// the second line and the third is read as a record; with a single-character
// line end the header is the third line and the second is not read at all.
TEST(FontMetrics, HeaderLineDependsOnTheLineEnds) {
  struct Case {
    const char* end;
    float lineHeight;
    bool thirdLineIsRecord;
  };
  for (const Case& c : {Case{"\r\n", 10, true}, Case{"\n", 20, false}, Case{"\r", 20, false}}) {
    SCOPED_TRACE(c.lineHeight);
    const std::string e = c.end;
    const BitmapFont font =
        load("text" + e + "10,1,64,64" + e + "20,2,64,64=9" + e + "65=0,0,8,8,0,0,9" + e);
    EXPECT_EQ(font.lineHeight, c.lineHeight);
    const std::vector<int> filled =
        c.thirdLineIsRecord ? std::vector<int>{20, 65} : std::vector<int>{65};
    EXPECT_EQ(filledCodes(font), filled);
    // With CR+LF the third line's record for code 20 takes 2, the next number after the code, as
    // its x, so texLeft is 2 divided by the header's width of 64.
    EXPECT_EQ(font.glyphs[20].texLeft, c.thirdLineIsRecord ? 2 / 64.0f : 0.0f);
    EXPECT_EQ(font.glyphs[65].xAdvance, 9.0f);
  }
}

TEST(FontMetrics, SkipsCommentsAndLinesWithoutSeparators) {
  const BitmapFont font = load(kHeader +
                               "; 65=1,2,3,4,5,6,7\r\n"
                               " \t;66=1,2,3,4,5,6,7\r\n"
                               "67\r\n"
                               "just words\r\n"
                               "68=1,2,3,4,5,6,7 ; trailing words\r\n");
  // Lines whose first non-blank is ';' and lines with no separator are dropped, while words after
  // a record's seventh number are ignored, so only 68 is stored, with xAdvance 7.
  EXPECT_EQ(filledCodes(font), (std::vector<int>{68}));
  EXPECT_EQ(font.glyphs[68].xAdvance, 7.0f);
}

TEST(FontMetrics, BlanksAroundSeparatorsAreIgnored) {
  const BitmapFont plain = load(kHeader + "65=0,8,18,24,1,3,20\r\n");
  const BitmapFont spaced = load(kHeader + " 65 \t=\t 0 , 8,18 ,24,\t1,3 , 20 \t\r\n");
  EXPECT_EQ(fieldsOf(spaced.glyphs[65]), fieldsOf(plain.glyphs[65]));
  // Worked: y 8 over the texture height 128 gives texTop 0.0625.
  EXPECT_EQ(plain.glyphs[65].texTop, 0.0625f);
}

TEST(FontMetrics, ReadsTheCodeAsADecimalInteger) {
  struct Case {
    const char* field;
    int code;  // -1: stored nowhere
  };
  // The code reads like a leading decimal integer: an optional sign, leading zeros not octal (0041
  // is 41), and reading stops at the first non-digit (65.9 and 1e2 give 65 and 1, 0x41 gives 0).
  // No digits gives 0, and a vertical tab is not skipped as a blank. Codes outside 0 to 127,
  // including ones too large for an int, are stored nowhere rather than wrapped.
  const Case cases[] = {
      {"x", 0},
      {"", 0},
      {"+65", 65},
      {"65.9", 65},
      {"0041", 41},
      {"1e2", 1},
      {"0x41", 0},
      {"-0", 0},
      {"- 5", 0},
      {"\v65", 0},
      {"127", 127},
      {"128", -1},
      {"-1", -1},
      {"99999999999999999999999", -1},
      {"-99999999999999999999999", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const BitmapFont font = load(kHeader + c.field + "=0,0,1,1,0,0,5\r\n");
    EXPECT_EQ(filledCodes(font), c.code < 0 ? std::vector<int>{} : std::vector<int>{c.code});
  }
}

TEST(FontMetrics, ALaterRecordReplacesAllNineFields) {
  // Worked: the second record gives texLeft 128/256 = 0.5, texTop 64/128 = 0.5, texRight
  // (128+8)/256 = 0.53125 and, with height 0, texBottom 64/128 = 0.5.
  const BitmapFont font = load(kHeader + "65=1,2,3,4,5,6,7\r\n65=128,64,8\r\n");
  // The short record's missing fields read as 0.
  EXPECT_EQ(fieldsOf(font.glyphs[65]),
            (std::vector<float>{0.5f, 0.5f, 0.53125f, 0.5f, 8, 0, 0, 0, 0}));
}

TEST(FontMetrics, TextEndsAtTheFirstNul) {
  const std::string nul(1, '\0');
  // Everything after the NUL, here the whole record for 66, is never seen.
  const BitmapFont font = load(kHeader + "65=0,0,18,24,1,3,20\r\n" + nul + "66=0,0,1,1,0,0,4\r\n");
  EXPECT_EQ(filledCodes(font), (std::vector<int>{65}));
  // Cut after the width: texRight is 18/256, while the height and everything after it read as 0.
  const BitmapFont cut = load(kHeader + "65=0,0,18" + nul + ",24,1,3,20\r\n");
  EXPECT_EQ(fieldsOf(cut.glyphs[65]), (std::vector<float>{0, 0, 0.0703125f, 0, 18, 0, 0, 0, 0}));
}

TEST(FontMetrics, MissingHeaderOrFieldsReadAsZero) {
  struct Case {
    std::string text;
    float lineHeight, base;
  };
  // A header line that does not exist yields zeros: with a lone LF line end the header is the
  // third line, which "text\nheader" lacks. A header needs no trailing line end, and missing
  // numbers after the present ones read as 0.
  const Case cases[] = {
      {"", 0, 0},         {"only line", 0, 0},   {"text\nheader", 0, 0},
      {"text\r\n", 0, 0}, {"text\r\n32", 32, 0}, {"text\r\n32,26\r\n", 32, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BitmapFont font = load(c.text);
    EXPECT_EQ(font.lineHeight, c.lineHeight);
    EXPECT_EQ(font.base, c.base);
    EXPECT_TRUE(filledCodes(font).empty());
  }
}

// Without a texture size the quotients are IEEE's: x / 0 is an infinity and
// 0 / 0 is NaN; the plain fields are stored as read.
TEST(FontMetrics, ZeroTextureSizeGivesInfinitiesAndNans) {
  // Here x is 8 and y is 0, so texLeft and texRight come out infinite and a 0/0 term makes texTop
  // and texBottom NaN.
  const BitmapFont font = load("text\r\n32,26\r\n65=8,0,18,24,1,3,20\r\n");
  const GlyphMetrics& g = font.glyphs[65];
  EXPECT_EQ(g.texLeft, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(g.texTop));
  EXPECT_EQ(g.texRight, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(g.texBottom));
  EXPECT_EQ((std::vector<float>{g.width, g.height, g.xOffset, g.yOffset, g.xAdvance}),
            (std::vector<float>{18, 24, 1, 3, 20}));
}

// texRight adds the stored (rounded) width, texBottom the height as read:
// 2^24 + 1 rounds to 2^24 as a float, and 0.5 + 2^24 + 1 rounds up to 2^24 + 2.
TEST(FontMetrics, RightEdgeUsesStoredWidthBottomEdgeUsesReadHeight) {
  const BitmapFont font = load("text\r\n1,1,1,1\r\n65=0.5,0.5,16777217,16777217,0,0,0\r\n");
  const GlyphMetrics& g = font.glyphs[65];
  EXPECT_EQ(g.width, 16777216.0f);
  EXPECT_EQ(g.height, 16777216.0f);
  // Worked: 0.5 + 16777216 lies halfway between the floats 16777216 and 16777218, and the tie
  // rounds to the even one, 16777216.
  EXPECT_EQ(g.texRight, 16777216.0f);
  // Worked: 0.5 + 16777217 = 16777217.5 is nearer to 16777218 than to 16777216.
  EXPECT_EQ(g.texBottom, 16777218.0f);
}

TEST(FontMetrics, ReadsDecimalNumbersByItsOwnGrammar) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string field;
    float value;
  };
  // Only plain decimals are accepted. The mantissa needs a digit, an exponent counts only when
  // digits follow it, and reading stops at the first character that does not fit. Hex, inf and nan
  // give 0. Results beyond the float range become infinities and tiny ones become 0. Long digit
  // runs keep their value, so 1 with 400 zeros and e-400 is exactly 1. 3.4028236e38 lies more than
  // half a step beyond the largest float, so it rounds to infinity.
  const Case cases[] = {
      {"12", 12},
      {"-3.5", -3.5f},
      {"+2", 2},
      {".5", 0.5f},
      {"-.25", -0.25f},
      {"5.", 5},
      {"0.1", 0.1f},
      {"1e2", 100},
      {"1E-2", 0.01f},
      {"2.5e+1", 25},
      {"5.e1", 50},
      {"1e", 1},
      {"1e+", 1},
      {"1e-x", 1},
      {"3x", 3},
      {"4 5", 4},
      {"0x10", 0},
      {"inf", 0},
      {"-infinity", 0},
      {"nan", 0},
      {"NAN(1)", 0},
      {".", 0},
      {"-", 0},
      {"+-1", 0},
      {"e5", 0},
      {".e5", 0},
      {"\v12", 0},
      {"3.4028235e38", 3.4028235e38f},
      {"3.4028236e38", kInf},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e99999999999999999999999999", kInf},
      {"1e-400", 0},
      {"1e-99999999999999999999999999", 0},
      {"1" + std::string(400, '0'), kInf},
      {"-" + std::string(5000, '9'), -kInf},
      {"0." + std::string(400, '0') + "1", 0},
      {"1" + std::string(400, '0') + "e-400", 1},
      {std::string(400, '0') + "7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.substr(0, 40));
    // The field under test is the fifth number of the record, which is stored as xOffset.
    const BitmapFont font = load(kHeader + "65=0,0,0,0," + c.field + ",0,0\r\n");
    EXPECT_EQ(font.glyphs[65].xOffset, c.value);
  }
  // EXPECT_EQ cannot tell -0 from 0, so the sign bit is checked separately.
  const BitmapFont negativeZero = load(kHeader + "65=0,0,0,0,-0,0,0\r\n");
  EXPECT_TRUE(std::signbit(negativeZero.glyphs[65].xOffset));
}

TEST(FontMetrics, FileThatCannotBeReadLeavesTheFontUnchanged) {
  BitmapFont font;
  // A byte pattern fills the whole font, so a write of any value, including zero, shows up in the
  // byte comparison.
  std::memset(&font, 0xA5, sizeof font);
  BitmapFont before;
  std::memcpy(&before, &font, sizeof font);
  // A missing file and a folder both give kUnreadable and leave every byte as it was.
  for (const std::string& path : {kDir + "/missing.ini", kDir}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(font.loadFontMetrics(path.c_str()), FontMetricsRead::kUnreadable);
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
  }
}

// The demo says so when the header gives it no texture size to divide by, as
// in the shipped file with line feeds alone: its third line, a record, is
// then read as the header.
TEST(FontMetrics, SaysWhetherTheHeaderGivesATextureSize) {
  std::string lineFeeds = readFile(dataPath("05font06.ini"));
  // With every CR removed, the shipped file has lone LF line ends, so its third line becomes the
  // header.
  lineFeeds.erase(std::remove(lineFeeds.begin(), lineFeeds.end(), '\r'), lineFeeds.end());
  struct Case {
    std::string text;
    FontMetricsRead read;
  };
  // kNoTextureSize is returned when the texture width or height is missing, zero, negative or
  // infinite as a float, and also for empty text. A tiny positive width such as 1e-3 still counts
  // as a size.
  const Case cases[] = {
      {readFile(dataPath("05font06.ini")), FontMetricsRead::kRead},
      {kHeader + "65=0,0,18,24,1,3,20\r\n", FontMetricsRead::kRead},
      {"a\nb\n32,26,1e-3,7\n", FontMetricsRead::kRead},
      {lineFeeds, FontMetricsRead::kNoTextureSize},
      {"", FontMetricsRead::kNoTextureSize},
      {"a\r\n32,26\r\n", FontMetricsRead::kNoTextureSize},
      {"a\r\n32,26,256\r\n", FontMetricsRead::kNoTextureSize},
      {"a\r\n32,26,0,128\r\n", FontMetricsRead::kNoTextureSize},
      {"a\r\n32,26,256,-128\r\n", FontMetricsRead::kNoTextureSize},
      {"a\r\n32,26,256,1e99\r\n", FontMetricsRead::kNoTextureSize},  // infinite as a float
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    BitmapFont font{};
    EXPECT_EQ(font.loadFontMetrics(writeFile(kDir, "sized.ini", c.text).c_str()), c.read);
  }
}

}  // namespace
