// The capture's command line: what to render (frame rate, length, picture
// size), where the data files are and where the result goes. Parsing only;
// nothing here touches files, GL or sound.
#pragma once

#include <cstdint>
#include <string>

constexpr int kDefaultFps = 60;
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr int kMaxFps = 1000;
constexpr int64_t kMaxSeconds = 60 * 60;  // keeps the sound within one WAV file
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 8192;

struct CaptureOptions {
  int fps = kDefaultFps;
  int64_t seconds = 0;  // 0: one pass of the music, rounded up to whole seconds
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::string outFile;    // --out: an H.264 video with the music
  std::string framesDir;  // --frames: numbered PNG pictures and audio.wav
  std::string dataDir = ".";
};

// Result of reading the command line: the options, or why they were refused.
struct ParsedArguments {
  enum class Outcome { kRun, kHelp, kRefused };
  Outcome outcome = Outcome::kRun;
  CaptureOptions options;
  std::string problem;  // set when refused
};

ParsedArguments parseCaptureArguments(int argc, const char* const* argv);

extern const char kCaptureUsage[];
