// tools/sandsim/sandsim.cpp -- runs the demo's grain-field set-up and
// simulation on music times read from standard input, with no window, GL or
// sound, and prints the clock and every grain: a window onto the sand for
// checks and debugging.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/demo.h"
#include "assets/sand_picture.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"
#include "tools/sandsim/options.h"

namespace {

struct Options {
  std::string picturePath = kSandPictureFile;
  int64_t every = 0;  // 0: print the clock only at the end
};

[[noreturn]] void failUsage(const char* problem) {
  std::fprintf(stderr, "sandsim: %s\n%s", problem, formatUsage(sandsimUsage()).c_str());
  std::exit(2);
}

// strtoll: long has 32 bits in the browser and on Windows, where strtol would
// turn a larger number into the largest long and let it pass.
int64_t parseEvery(const char* text) {
  char* end = nullptr;
  const long long every = std::strtoll(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || every < 1 || every > INT32_MAX) {
    failUsage("--every needs a whole number from 1 to 2147483647");
  }
  return every;
}

Options parseArguments(int argc, char** argv) {
  Options options;
  // The library sorts the words into options and values; --every's value is
  // checked here, so that its refusal says what it takes.
  CLI::App app;
  app.set_help_flag();  // --help prints sandsimUsage() instead of the library's text
  app.allow_extras();   // unknown words are refused below
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  SandsimOptionWords words{options.picturePath, ""};
  const CLI::Option* everyOption = declareSandsimOptions(app, words);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError&) {
    // With string values this is the one error left: an option takes the next
    // word whatever it is, so only the last word can go without its value.
    failUsage("missing value after an option");
  }
  // --help is looked for among the unknown words rather than declared, as the
  // library would let a declared flag take values such as --help=no.
  const std::vector<std::string> unknown = app.remaining();
  if (std::find(unknown.begin(), unknown.end(), "--help") != unknown.end()) {
    std::fputs(formatUsage(sandsimUsage()).c_str(), stdout);
    std::exit(0);
  }
  if (!unknown.empty()) {
    failUsage("unknown argument");
  }
  options.picturePath = words.picturePath;
  if (everyOption->count() > 0) {
    options.every = parseEvery(words.every.c_str());
  }
  return options;
}

// Reads lines of one signed 32-bit decimal integer each, a byte at a time, so
// a line of any length needs no more memory than a short one.
class MusicTimeReader {
 public:
  // Appends every line's value to `times`; returns 0, or the number of the
  // first bad line (counted from 1).
  uint64_t read(std::FILE* in, std::vector<int32_t>& times) {
    static char buffer[1 << 16];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      for (size_t k = 0; k < count; ++k) {
        if (buffer[k] == '\n') {
          if (!endLine(times)) {
            return lineNumber_;
          }
        } else {
          take(buffer[k]);
        }
      }
    }
    // A last line without a newline still counts.
    if (started_ && !endLine(times)) {
      return lineNumber_;
    }
    return 0;
  }

 private:
  static constexpr int64_t kMagnitudeLimit = int64_t{INT32_MAX} + 1;  // |INT32_MIN|

  void take(char c) {
    const bool first = !started_;
    started_ = true;
    if (sawReturn_) {
      bad_ = true;  // '\r' is allowed only right before the line end
    } else if (c == '\r') {
      sawReturn_ = true;
    } else if (c == '-' && first) {
      negative_ = true;
    } else if (c >= '0' && c <= '9') {
      sawDigit_ = true;
      // Past the limit the value stays put: the line is out of range anyway.
      if (magnitude_ <= kMagnitudeLimit) {
        magnitude_ = magnitude_ * 10 + (c - '0');
      }
    } else {
      bad_ = true;
    }
  }

  bool endLine(std::vector<int32_t>& times) {
    ++lineNumber_;
    const int64_t limit = negative_ ? kMagnitudeLimit : kMagnitudeLimit - 1;
    const bool good = !bad_ && sawDigit_ && magnitude_ <= limit;
    if (good) {
      times.push_back(static_cast<int32_t>(negative_ ? -magnitude_ : magnitude_));
    }
    started_ = negative_ = sawDigit_ = sawReturn_ = bad_ = false;
    magnitude_ = 0;
    return good;
  }

  uint64_t lineNumber_ = 0;
  bool started_ = false;
  bool negative_ = false;
  bool sawDigit_ = false;
  bool sawReturn_ = false;
  bool bad_ = false;
  int64_t magnitude_ = 0;
};

void printClock() {
  std::printf("simTimeMs %" PRId32 "\n", simTimeMs);
  std::printf("beatIndex %" PRId32 "\n", beatIndex);
  std::printf("zoomPulse %.9g\n", static_cast<double>(zoomPulse));
  std::printf("targetAngle %.9g\n", static_cast<double>(targetAngle));
  std::printf("smoothedAngle %.9g\n", static_cast<double>(smoothedAngle));
}

void printGrains() {
  for (int i = 0; i < kGrainCount; ++i) {
    const Grain& grain = grains[i];
    std::printf("grain %d %" PRId32 " %" PRId32 " %.9g %.9g 0x%08" PRIX32 "\n", i, grain.x, grain.y,
                static_cast<double>(grain.vx), static_cast<double>(grain.vy), grain.color);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseArguments(argc, argv);

  allocateLineBuffers();
  buildGrainFieldFromPicture(options.picturePath.c_str());

  // All of the input is checked before the first call, so that a bad line
  // leaves standard output empty even with --every.
  std::vector<int32_t> musicTimes;
  if (const uint64_t badLine = MusicTimeReader().read(stdin, musicTimes)) {
    std::fprintf(stderr,
                 "sandsim: line %" PRIu64 ": not a decimal integer in the signed 32-bit range\n",
                 badLine);
    return 2;
  }

  for (size_t call = 1; call <= musicTimes.size(); ++call) {
    advanceSimulation(musicTimes[call - 1]);
    if (options.every > 0 && call % static_cast<size_t>(options.every) == 0) {
      std::printf("call %zu\n", call);
      printClock();
    }
  }
  printClock();
  printGrains();
  return std::fflush(stdout) == 0 ? 0 : 1;
}
