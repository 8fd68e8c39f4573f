// tests/sim/sandsim_test.cpp -- the sandsim tool, run as a child process: its
// report against the library's own results, its input rules and its failures.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assets/sand_picture.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/common/bmp_writer.h"

namespace {

// Runs the built sandsim with the given arguments in `dir`, feeding `input` on standard input,
// under runProcess's default 60 s limit; a relative --picture path and the default picture name
// are therefore looked up in the test's own folder.
ProcessResult runSandsim(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& input) {
  std::vector<std::string> arguments{SANDSIM_PATH};
  arguments.insert(arguments.end(), args.begin(), args.end());
  ProcessOptions options;
  options.workingDir = dir;
  options.input = input;
  return runProcess(arguments, options);
}

// Red, green and blue of picture pixel (row, column).
uint32_t pictureRgb(int row, int column) {
  // Packs row x 4, column x 2 and (row + column) x 7 mod 256 into the red, green and blue bytes; *
  // binds tighter than <<, which binds tighter than |. For row 3, column 5: 12 << 16 | 10 << 8 |
  // 56 = 0x0C0A38.
  return static_cast<uint32_t>(row * 4 << 16 | column * 2 << 8 | (row + column) * 7 % 256);
}

std::string writePicture(const std::string& dir, const std::string& name, int width, int height) {
  std::vector<uint8_t> rgb;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint32_t word = pictureRgb(row, column);
      rgb.insert(rgb.end(), {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
    }
  }
  return writeFile(dir, name, encodeBmp24(width, height, rgb));
}

// Prints the library's clock globals in sandsim's line format; %.9g gives nine significant digits,
// enough for a float to read back exactly, so comparing the text compares the values.
std::string clockLines() {
  char text[256];
  std::snprintf(
      text, sizeof text,
      "simTimeMs %d\nbeatIndex %d\nzoomPulse %.9g\ntargetAngle %.9g\nsmoothedAngle %.9g\n",
      simTimeMs, beatIndex, double(zoomPulse), double(targetAngle), double(smoothedAngle));
  return text;
}

// What sandsim should print, made by the library in this process.
std::string expectedReport(const std::string& picturePath, const std::vector<int32_t>& times,
                           int every = 0) {
  // The line buffers are allocated only while lineColors is still null, so a second call in the
  // same process reuses them.
  if (lineColors == nullptr) {
    allocateLineBuffers();
  }
  SDL_Surface* picture = loadSandPicture(picturePath.c_str());
  // The picture written by SetUp must draw no complaint; the field is then built from its 32-bit
  // pixel words, `pitch` bytes per row.
  EXPECT_EQ(sandPictureProblem(picture, picturePath.c_str()), "");
  buildGrainField(static_cast<const uint32_t*>(picture->pixels), picture->pitch);
  SDL_FreeSurface(picture);
  // Puts the clock back to its start values before replaying `times`, so this report starts from
  // the same state as the child process.
  resetSimState();
  std::string report;
  // Calls count from 1: with every = 2 and five times, the clock block is added after calls 2 and
  // 4, and the final clock and one line per grain follow.
  for (size_t call = 1; call <= times.size(); ++call) {
    advanceSimulation(times[call - 1]);
    if (every > 0 && call % every == 0) {
      report += "call " + std::to_string(call) + "\n" + clockLines();
    }
  }
  report += clockLines();
  for (int i = 0; i < kGrainCount; ++i) {
    char line[128];
    const Grain& grain = grains[i];
    std::snprintf(line, sizeof line, "grain %d %d %d %.9g %.9g 0x%08X\n", i, grain.x, grain.y,
                  double(grain.vx), double(grain.vy), grain.color);
    report += line;
  }
  return report;
}

class SandsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    picture = writePicture(dir, "05sand06.bmp", kSandPictureWidth, kSandPictureHeight);
  }
  std::string dir;
  std::string picture;
};

// No input means no advance call, so the report is the state right after the field is built; by
// these checks each grain holds its own x and y as vx and vy, and the colour of the pixel under
// it.
TEST_F(SandsimTest, WithoutInputReportsTheStartState) {
  const ProcessResult run = runSandsim(dir, {}, "");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  for (const char* expected :
       {"simTimeMs 0", "beatIndex -1", "zoomPulse 0", "targetAngle 0", "smoothedAngle 0"}) {
    std::getline(lines, line);
    EXPECT_EQ(line, expected);
  }
  int count = 0;
  while (std::getline(lines, line)) {
    int index, x, y;
    float vx, vy;
    unsigned color;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "grain %d %d %d %g %g 0x%X", &index, &x, &y, &vx, &vy, &color), 6)
        << line;
    EXPECT_EQ(index, count++);
    EXPECT_EQ(vx, float(x));
    EXPECT_EQ(vy, float(y));
    // The picture's pixel under the grain, as 0xAARRGGBB.
    EXPECT_EQ(color & 0xFFFFFFu, pictureRgb(y - kSandOriginY, x - kSandOriginX)) << line;
  }
  EXPECT_EQ(count, kGrainCount);
}

TEST_F(SandsimTest, ReportMatchesTheLibraryForAShortSchedule) {
  const ProcessResult run = runSandsim(dir, {}, "25\n2500\n2500\n9000\n12000\n40\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expectedReport(picture, {25, 2500, 2500, 9000, 12000, 40}));

  // Hand-checked: three ticks, beat 0, 0.5 x 0.98^3.
  const ProcessResult first = runSandsim(dir, {}, "25\n");
  // An input of 25 comes out as simTimeMs 30, three 10 ms ticks, and zoomPulse is 0.5 x 0.941192 =
  // 0.470596; the substring keeps only the clock lines before the first grain line.
  EXPECT_EQ(first.out.substr(0, first.out.find("grain")),
            "simTimeMs 30\nbeatIndex 0\nzoomPulse 0.470595986\ntargetAngle 0\nsmoothedAngle 0\n");
}

TEST_F(SandsimTest, EveryNCallsAddsTheClock) {
  const std::string renamed = writePicture(dir, "other.bmp", kSandPictureWidth, kSandPictureHeight);
  const ProcessResult run =
      runSandsim(dir, {"--every", "2", "--picture", "other.bmp"}, "10\n2200\n4300\n4300\n4301\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, expectedReport(renamed, {10, 2200, 4300, 4300, 4301}, 2));
  EXPECT_NE(run.out.find("call 4\nsimTimeMs 4300\nbeatIndex 2\n"), std::string::npos);
}

TEST_F(SandsimTest, AcceptsInt32MinLeadingZerosLongLinesAndCrlf) {
  // The long line of zeros is one valid number.
  const std::string input = "-2147483648\n30\r\n0007\n" + std::string(1 << 20, '0') + "45";
  // INT32_MIN is accepted, \r\n ends a line as \n does, 0007 reads as 7, and the final 45 needs no
  // newline after it.
  const ProcessResult run = runSandsim(dir, {}, input);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, expectedReport(picture, {INT32_MIN, 30, 7, 45}));
}

TEST_F(SandsimTest, BadLineIsNamedAndNothingIsPrinted) {
  struct Row {
    std::string input;
    int badLine;
  };
  // Each input is paired with the 1-based line sandsim must name: an empty line, one past either
  // end of the int32 range, spaces, a sign other than one leading minus, a point, a stray \r, and
  // overflow however long the digits.
  const Row rows[] = {
      {"5\nabc\n", 2},
      {"5\n\n7\n", 2},
      {"2147483648\n", 1},
      {"-2147483649\n", 1},
      {" 5\n", 1},
      {"5 \n", 1},
      {"+5\n", 1},
      {"1.5\n", 1},
      {"-\n", 1},
      {"--5\n", 1},
      {"5-\n", 1},
      {"5\r\r\n", 1},
      {"5\rx\n", 1},
      {"1\n2\n3\n99999999999999999999", 4},
      {std::string(1 << 20, '9') + "\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.substr(0, 40));
    // With --every 1 any accepted call would print at once, so empty output shows the whole input
    // is checked before anything is printed.
    const ProcessResult run = runSandsim(dir, {"--every", "1"}, row.input);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("line " + std::to_string(row.badLine) + ":"), std::string::npos)
        << run.err;
    // The message is exactly one line: its first newline is its last character.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST_F(SandsimTest, BadPictureStopsWithTheDemosMessage) {
  // A readable BMP of the wrong size, a file that is no BMP, and no file at all; each ends with
  // status 1, unlike the status 2 of bad input.
  const std::string small = writePicture(dir, "small.bmp", 16, 8);
  const std::string text = writeFile(dir, "text.bmp", "not a picture");
  for (const std::string& path : {dir + "/missing.bmp", small, text}) {
    SCOPED_TRACE(path);
    const ProcessResult run = runSandsim(dir, {"--picture", path}, "10\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    SDL_Surface* loaded = loadSandPicture(path.c_str());
    // The tool's message carries the library's own problem text for the same path.
    EXPECT_NE(run.err.find(sandPictureProblem(loaded, path.c_str())), std::string::npos) << run.err;
    SDL_FreeSurface(loaded);
  }
  // The default picture is looked for in the working directory.
  std::remove(picture.c_str());
  const ProcessResult run = runSandsim(dir, {}, "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("05sand06.bmp"), std::string::npos) << run.err;
}

TEST_F(SandsimTest, HelpAndBadArguments) {
  const ProcessResult help = runSandsim(dir, {"--help"}, "");
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind("usage: sandsim", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  // An unknown option, options without their value, an --every that is zero, negative, not wholly
  // digits or beyond an int, and a stray argument: each must give status 2 and the usage on
  // standard error.
  const std::vector<std::string> badArguments[] = {
      {"--bogus"},      {"--picture"},     {"--every"},       {"--every", "0"},
      {"--every", "x"}, {"--every", "3x"}, {"--every", "-1"}, {"--every", "99999999999"},
      {"extra"},
  };
  for (const std::vector<std::string>& args : badArguments) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ProcessResult run = runSandsim(dir, args, "10\n");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: sandsim"), std::string::npos) << run.err;
  }
}

}  // namespace
