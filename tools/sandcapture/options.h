// The capture's command line: what to render (frame rate, length, picture
// size), where the data files are and where the result goes. Parsing only;
// nothing here touches files, GL or sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/usage_text.h"

constexpr int kDefaultFps = 60;
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr int kMaxFps = 1000;
constexpr int64_t kMaxSeconds = 60 * 60;  // keeps the sound within one WAV file
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 8192;
constexpr int kMaxJobs = 64;

// A video file --out can write, chosen by the ending of its name: the
// container and the codecs ffmpeg puts in it, as ffmpeg's arguments.
struct VideoFormat {
  std::string ending;                   // ".mp4"
  std::vector<std::string> videoCodec;  // -c:v and its settings
  std::vector<std::string> audioCodec;  // -c:a and its settings
  std::vector<std::string> container;   // -f and its settings, just before the output name
};

// The format for a file named `path`, or null when its ending names none.
const VideoFormat* videoFormatFor(const std::string& path);

struct CaptureOptions {
  int fps = kDefaultFps;
  int64_t seconds = 0;  // 0: one pass of the music, rounded up to whole seconds
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::string outFile;                       // --out: a video with the music
  const VideoFormat* videoFormat = nullptr;  // set with outFile
  std::string framesDir;                     // --frames: numbered PNG pictures and audio.wav
  std::string dataDir;  // "": the installed data files if there are any, else "."
  int jobs = 0;         // render processes; 0: one per core
};

// Result of reading the command line: the options, or why they were refused.
struct ParsedArguments {
  enum class Outcome { kRun, kHelp, kRefused };
  Outcome outcome = Outcome::kRun;
  CaptureOptions options;
  std::string problem;  // set when refused
};

ParsedArguments parseCaptureArguments(int argc, const char* const* argv);

// What --help prints, and the manual page: the options as parsing declares them.
const UsageText& captureUsage();

// The line after a refusal's own, in place of the whole usage.
extern const char kCaptureHelpHint[];
