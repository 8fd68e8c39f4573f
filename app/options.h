// The demo's command line: a window instead of full screen, frames without
// waiting for the display, help and version. Read before anything is
// opened; plain logic, no SDL.
#pragma once

#include <string>

#include "app/usage_text.h"

struct DemoOptions {
  bool window = false;  // a 1024 x 768 window instead of full screen
  bool vsync = true;    // frames wait for the display's refresh
};

struct DemoArguments {
  enum class Outcome { kRun, kHelp, kVersion, kRefused };
  Outcome outcome = Outcome::kRun;
  DemoOptions options;
  std::string problem;  // kRefused: what is wrong, in one line
};

const UsageText& demoUsage();      // what --help prints, and the manual page
extern const char kDemoVersion[];  // the project's version, from the build

DemoArguments parseDemoArguments(int argc, const char* const* argv);
