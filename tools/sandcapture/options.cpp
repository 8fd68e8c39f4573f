// tools/sandcapture/options.cpp -- reads the capture's command line with CLI11
// and checks it.
#include "tools/sandcapture/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tools/common/cli_usage.h"

const char kCaptureHelpHint[] = "Try 'sandcapture --help'.\n";

namespace {

// H.264 and AAC in the containers players everywhere take; VP9 and Opus in
// WebM, whose encoders Debian's ffmpeg has too.
const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
const std::vector<std::string> kAac = {"-c:a", "aac", "-b:a", "192k"};
const std::vector<std::string> kVp9 = {"-c:v", "libvpx-vp9", "-crf", "30",      "-b:v",
                                       "0",    "-cpu-used",  "4",    "-row-mt", "1"};
const std::vector<std::string> kOpus = {"-c:a", "libopus", "-b:a", "160k"};

const VideoFormat kVideoFormats[] = {
    {".mp4", kH264, kAac, {"-movflags", "+faststart", "-f", "mp4"}},
    {".mov", kH264, kAac, {"-movflags", "+faststart", "-f", "mov"}},
    {".mkv", kH264, kAac, {"-f", "matroska"}},
    {".webm", kVp9, kOpus, {"-f", "webm"}},
};

bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) {
    return false;
  }
  for (size_t i = 0; i < ending.size(); ++i) {
    const unsigned char c = text[text.size() - ending.size() + i];
    if (std::tolower(c) != ending[i]) {
      return false;
    }
  }
  return true;
}

// A whole decimal number from `low` to `high`, digits only; -1 otherwise.
int64_t parseWhole(const char* text, int64_t low, int64_t high) {
  if (text[0] < '0' || text[0] > '9' || std::strlen(text) > 12) {
    return -1;
  }
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value >= low && value <= high ? value : -1;
}

// "WxH" into width and height; false when it is not two whole numbers.
bool parseSize(const char* text, int& width, int& height) {
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) {
    return false;
  }
  const std::string widthText(text, x);
  const int64_t w = parseWhole(widthText.c_str(), 1, 1 << 20);
  const int64_t h = parseWhole(x + 1, 1, 1 << 20);
  if (w < 0 || h < 0) {
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Empty when the options make a capture; otherwise what is wrong.
std::string checkCombination(const CaptureOptions& options) {
  if (options.outFile.empty() == options.framesDir.empty()) {
    return "give exactly one of --out FILE and --frames DIR";
  }
  if (int64_t{options.width} * 3 != int64_t{options.height} * 4) {
    return "the size must be 4:3 like the demo's screen (for example 1024x768, 1440x1080, "
           "2048x1536)";
  }
  if (options.width < kMinWidth || options.width > kMaxWidth) {
    return "the width must be from 8 to 8192";
  }
  if (!options.outFile.empty() && options.width % 8 != 0) {
    return "a video needs an even width and height: use a width that is a multiple of 8";
  }
  return "";
}

// The words the options take, checked after parsing.
struct OptionWords {
  std::string fps, seconds, size, jobs;
};

// Declares the capture's options on `app`, bound to `words` and `options`,
// each with what --help and the manual page say of it; returns them.
std::vector<const CLI::Option*> declareOptions(CLI::App& app, OptionWords& words,
                                               CaptureOptions& options) {
  return {
      app.add_option("--fps", words.fps, "frames per second, 1 to 1000 (default 60)")
          ->type_name("N"),
      app.add_option("--seconds", words.seconds,
                     "whole seconds to capture, 1 to 3600 (default: one pass of the music, "
                     "rounded up to whole seconds)")
          ->type_name("S"),
      app.add_option("--size", words.size,
                     "picture size, exactly 4:3, width 8 to 8192 (default 1024x768); a video "
                     "needs an even width and height, so a width that is a multiple of 8")
          ->type_name("WxH"),
      app.add_option("--data", options.dataDir,
                     "folder holding the demo's data files (default: the installed "
                     "ones, " SAND_INSTALLED_DATA_DIR
                     " from the program's folder, when they are there; "
                     "else the working directory)")
          ->type_name("DIR"),
      app.add_option("--out", options.outFile,
                     "a video with the music, made by ffmpeg; the name's ending picks the kind: "
                     ".mp4, .mov or .mkv (H.264 yuv420p, AAC stereo 48 kHz) or .webm (VP9 "
                     "yuv420p, Opus stereo 48 kHz); an existing FILE is replaced")
          ->type_name("FILE"),
      app.add_option("--frames", options.framesDir,
                     "frame00000.png, frame00001.png, ... and audio.wav (44100 Hz stereo 16-bit, "
                     "as long as the frames); DIR must not exist or be empty")
          ->type_name("DIR"),
      app.add_option("--jobs", words.jobs,
                     "render processes side by side, 1 to 64 (default: one per core); the "
                     "result is the same whatever N")
          ->type_name("N"),
  };
}

}  // namespace

const UsageText& captureUsage() {
  static const UsageText usage = [] {
    CLI::App app;
    app.set_help_flag();
    OptionWords words;
    CaptureOptions options;
    declareOptions(app, words, options);
    return UsageText{
        "sandcapture",
        "[--fps N] [--seconds S] [--size WxH] [--data DIR] [--jobs N] (--out FILE | --frames DIR)",
        "Renders the demo as it plays, frame by frame at an exact frame rate, with no display and "
        "no audio device, and writes a video or a folder of pictures, with the music.",
        optionHelpOf(app),
        "The result appears under its name only when it is complete; until then it is written "
        "into NAME.partial-XXXXXX beside it.",
        {{0, "done"},
         {1, "the capture failed (no ffmpeg, data or output problem)"},
         {2, "bad arguments"}},
    };
  }();
  return usage;
}

const VideoFormat* videoFormatFor(const std::string& path) {
  for (const VideoFormat& format : kVideoFormats) {
    if (endsWithIgnoringCase(path, format.ending)) {
      return &format;
    }
  }
  return nullptr;
}

ParsedArguments parseCaptureArguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  CaptureOptions& options = parsed.options;
  const auto refuse = [&parsed](const std::string& problem) {
    parsed.outcome = ParsedArguments::Outcome::kRefused;
    parsed.problem = problem;
    return parsed;
  };

  // The library sorts the words into options and values; the values are
  // checked here, so that each refusal says what its option takes.
  CLI::App app;
  app.set_help_flag();  // --help prints captureUsage() instead of the library's text
  app.allow_extras();   // unknown words are refused below, naming the first
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  OptionWords words;
  const std::vector<const CLI::Option*> valueOptions = declareOptions(app, words, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError&) {
    // With string values this is the one error left: an option takes the next
    // word whatever it is, so only the last word can go without its value.
    return refuse(std::string(argv[argc - 1]) + " needs a value");
  }
  // --help is looked for among the unknown words rather than declared, as the
  // library would let a declared flag take values such as --help=no.
  const std::vector<std::string> unknown = app.remaining();
  if (std::find(unknown.begin(), unknown.end(), "--help") != unknown.end()) {
    parsed.outcome = ParsedArguments::Outcome::kHelp;
    return parsed;
  }
  if (!unknown.empty()) {
    return refuse("unknown argument '" + unknown.front() + "'");
  }
  for (const CLI::Option* option : valueOptions) {
    const std::vector<std::string>& values = option->results();
    if (std::find(values.begin(), values.end(), "") != values.end()) {
      return refuse(option->get_name() + " needs a value");
    }
  }

  if (!words.fps.empty()) {
    options.fps = static_cast<int>(parseWhole(words.fps.c_str(), 1, kMaxFps));
    if (options.fps < 0) {
      return refuse("--fps needs a whole number from 1 to 1000");
    }
  }
  if (!words.seconds.empty()) {
    options.seconds = parseWhole(words.seconds.c_str(), 1, kMaxSeconds);
    if (options.seconds < 0) {
      return refuse("--seconds needs a whole number from 1 to 3600");
    }
  }
  if (!words.size.empty() && !parseSize(words.size.c_str(), options.width, options.height)) {
    return refuse("--size needs WIDTHxHEIGHT, for example 1024x768");
  }
  if (!words.jobs.empty()) {
    options.jobs = static_cast<int>(parseWhole(words.jobs.c_str(), 1, kMaxJobs));
    if (options.jobs < 0) {
      return refuse("--jobs needs a whole number from 1 to 64");
    }
  }
  if (!options.outFile.empty()) {
    options.videoFormat = videoFormatFor(options.outFile);
    if (options.videoFormat == nullptr) {
      return refuse("--out needs a name ending in .mp4, .mov, .mkv or .webm");
    }
  }
  const std::string problem = checkCombination(options);
  return problem.empty() ? parsed : refuse(problem);
}
