// Tests of the fontinfo tool: its report on the shipped font against what
// loadFontMetrics stores, and its failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "assets/bitmap_font.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// The tool's own path goes first, as argv[0], ahead of the given arguments.
ProcessResult runFontinfo(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), FONTINFO_PATH);
  return runProcess(arguments);
}

// getline drops each '\n', so text ending in a newline gives no empty last line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The float a printed word stands for; %.9g gives every float back exactly.
float parse(std::istringstream& words) {
  std::string word;
  words >> word;
  return std::strtof(word.c_str(), nullptr);
}

// Bytes are folded in from the highest address down, so the byte at `at` ends lowest. Worked:
// bytes 01 02 00 00 give 0x0201 = 513.
uint32_t littleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  }
  return value;
}

TEST(Fontinfo, ReportsWhatTheReaderStoresForTheShippedFont) {
  const std::string path = dataPath("05font06.ini");
  const ProcessResult run = runFontinfo({path});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = linesOf(run.out);
  // Expects two header lines, then one line per glyph code in order.
  ASSERT_EQ(lines.size(), 2u + kGlyphCount);

  BitmapFont expected{};
  expected.loadFontMetrics(path.c_str());
  // Joining the two lines lets "lineHeight" and "base" with their values be read as one word
  // stream.
  std::istringstream header(lines[0] + " " + lines[1]);
  std::string word;
  header >> word;
  EXPECT_EQ(word, "lineHeight");
  EXPECT_EQ(parse(header), expected.lineHeight);
  header >> word;
  EXPECT_EQ(word, "base");
  EXPECT_EQ(parse(header), expected.base);

  for (int code = 0; code < kGlyphCount; ++code) {
    SCOPED_TRACE(lines[2 + code]);
    std::istringstream words(lines[2 + code]);
    int printedCode = -1;
    words >> word >> printedCode;
    ASSERT_EQ(word, "glyph");
    ASSERT_EQ(printedCode, code);
    const GlyphMetrics& g = expected.glyphs[code];
    for (float field : {g.texLeft, g.texTop, g.texRight, g.texBottom, g.width, g.height, g.xOffset,
                        g.yOffset, g.xAdvance}) {
      EXPECT_EQ(parse(words), field);
    }
    // After the nine numbers the line must be at its end, or a further read must fail.
    EXPECT_TRUE(words.eof() || (words >> word).fail()) << "nothing after the nine fields";
  }
}

// The shipped files fit together: every printable character has an image or
// (space) an advance, its rectangle lies on the picture, and the header gives
// the picture's real size.
TEST(Fontinfo, ShippedFontCoversThePrintableCharacters) {
  BitmapFont font{};
  font.loadFontMetrics(dataPath("05font06.ini").c_str());
  EXPECT_GT(font.lineHeight, font.base);
  EXPECT_GT(font.base, 0.0f);
  for (int code = 32; code <= 126; ++code) {
    SCOPED_TRACE(code);
    const GlyphMetrics& g = font.glyphs[code];
    EXPECT_GT(g.xAdvance, 0.0f);
    EXPECT_EQ(g.width > 0, code != ' ');
    EXPECT_GE(g.texLeft, 0.0f);
    EXPECT_GE(g.texTop, 0.0f);
    EXPECT_LE(g.texRight, 1.0f);
    EXPECT_LE(g.texBottom, 1.0f);
  }
  EXPECT_GT(font.glyphs['A'].height, 0.0f);
  EXPECT_EQ(font.glyphs['A'].yOffset + font.glyphs['A'].height, font.base)
      << "A sits on the baseline";

  const std::string metrics = readFile(dataPath("05font06.ini"));
  const std::string picture = readFile(dataPath("05font06.bmp"));
  // A BMP begins with 54 bytes of headers, which hold the width at offset 18 and the height at
  // offset 22.
  ASSERT_GT(picture.size(), 54u);
  // Assumes the shipped metrics file uses CR+LF, so its header is the second line.
  const size_t headerStart = metrics.find("\r\n") + 2;
  const std::string header =
      metrics.substr(headerStart, metrics.find("\r\n", headerStart) - headerStart);
  // The text after the header's second comma must equal "width,height" of the picture; for
  // example, "32,26,256,128" gives "256,128".
  EXPECT_EQ(header.substr(header.find(',', header.find(',') + 1) + 1),
            std::to_string(littleEndian32(picture, 18)) + "," +
                std::to_string(littleEndian32(picture, 22)));
}

// The line names the path and says why: the system's reason, or a folder.
TEST(Fontinfo, UnopenablePathIsOneLineSayingWhyAndStatus1) {
  // A fresh folder guarantees that missing.ini does not exist.
  const std::string dir = makeTempDir();
  const std::string missing = dir + "/missing.ini";
  for (const auto& [path, line] :
       {std::pair{missing, "fontinfo: " + missing + " cannot be opened: No such file or directory"},
        std::pair{dir, "fontinfo: " + dir + " is a folder"}}) {
    SCOPED_TRACE(path);
    const ProcessResult run = runFontinfo({path});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line + "\n");
  }
}

TEST(Fontinfo, HelpIsTheUsageOnStandardOutputAndStatus0) {
  const ProcessResult run = runFontinfo({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  // rfind starting at position 0 matches only at the start, so this checks that the output begins
  // with the usage line.
  EXPECT_EQ(run.out.rfind("usage: fontinfo PATH\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Fontinfo, WrongArgumentCountIsUsageAndStatus2) {
  // No arguments and two arguments both count as wrong.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
    SCOPED_TRACE(arguments.size());
    const ProcessResult run = runFontinfo(arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage"), std::string::npos);
  }
}

}  // namespace
