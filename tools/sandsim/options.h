// sandsim's command line: its options as CLI11 declares them, with what
// --help and the manual page say of each. Header-only, as the browser and
// Windows builds compile sandsim.cpp alone.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "app/usage_text.h"
#include "tools/common/cli_usage.h"

// The words the options take, checked after parsing.
struct SandsimOptionWords {
  std::string picturePath;
  std::string every;
};

// Declares the options on `app`, bound to `words`; returns --every's.
inline const CLI::Option* declareSandsimOptions(CLI::App& app, SandsimOptionWords& words) {
  app.add_option("--picture", words.picturePath,
                 "the sand picture to build the field from (default 05sand06.bmp in the working "
                 "directory)")
      ->type_name("PATH");
  return app
      .add_option("--every", words.every,
                  "also print 'call <k>' and the five clock lines after every N-th call, N from 1 "
                  "to 2147483647")
      ->type_name("N");
}

inline const UsageText& sandsimUsage() {
  static const UsageText usage = [] {
    CLI::App app;
    app.set_help_flag();
    SandsimOptionWords words;
    declareSandsimOptions(app, words);
    return UsageText{
        "sandsim",
        "[--picture PATH] [--every N] < TIMES",
        "Builds the grain field from the sand picture as the demo does, then reads standard "
        "input: every line holds one music time in ms, a decimal integer in the signed 32-bit "
        "range (an optional '-', digits, nothing else; a '\\r' before the line end is allowed), "
        "and is one call of the simulation, in order. At the end of input it prints simTimeMs, "
        "beatIndex, zoomPulse, targetAngle and smoothedAngle, one per line, then one line "
        "'grain <index> <x> <y> <vx> <vy> <color>' for every grain in index order.",
        optionHelpOf(app),
        "",
        {{0, "done"},
         {1, "the picture cannot be used or the output cannot be written"},
         {2, "bad arguments or a bad input line (standard output stays empty)"}},
    };
  }();
  return usage;
}
