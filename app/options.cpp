// app/options.cpp -- reads the demo's command line.
#include "app/options.h"

#include <cstring>

namespace {

// Each name once, for the reader below and for the table --help prints.
constexpr char kWindowOption[] = "--window";
constexpr char kNoVsyncOption[] = "--no-vsync";
constexpr char kHelpOption[] = "--help";
constexpr char kVersionOption[] = "--version";

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid; the
// synopsis joins the option names into "[--window] [--no-vsync]".
const UsageText& demoUsage() {
  static const UsageText usage = {
      "sanddemo",
      std::string("[") + kWindowOption + "] [" + kNoVsyncOption + "]",
      "Shows the sand demo: coloured sand falling and piling up in a turning box on the beat of "
      "its music, full screen at 1024 x 768. Escape or closing the window ends it.",
      {
          {kWindowOption, "", "a 1024 x 768 window instead of full screen"},
          {kNoVsyncOption, "",
           "draw frames as fast as possible instead of waiting for the display's refresh"},
          {kHelpOption, "", "print this text"},
          {kVersionOption, "", "print the version"},
      },
      "The demo reads its four data files from the folder it is started in; the installed "
      "sanddemo starts it in its own data folder.",
      {{0, "after Escape or closing the window"},
       {1, "the demo cannot start"},
       {2, "bad arguments"}},
  };
  return usage;
}

const char kDemoVersion[] = SAND_VERSION;

DemoArguments parseDemoArguments(int argc, const char* const* argv) {
  DemoArguments parsed;
  // Arguments are read in order from argv[1], so which comes first matters: "--help --bogus"
  // prints help, while "--bogus --help" is refused at "--bogus".
  for (int a = 1; a < argc; ++a) {
    const char* arg = argv[a];
    if (std::strcmp(arg, kHelpOption) == 0) {
      parsed.outcome = DemoArguments::Outcome::kHelp;
      return parsed;
    }
    if (std::strcmp(arg, kVersionOption) == 0) {
      parsed.outcome = DemoArguments::Outcome::kVersion;
      return parsed;
    }
    // Repeating a flag does no harm, as each repeat only sets its field again.
    if (std::strcmp(arg, kWindowOption) == 0) {
      parsed.options.window = true;
    } else if (std::strcmp(arg, kNoVsyncOption) == 0) {
      parsed.options.vsync = false;
    } else {
      // The first unknown argument ends the reading; fields set before it stay in options, unused,
      // since main stops with status 2.
      parsed.outcome = DemoArguments::Outcome::kRefused;
      parsed.problem = std::string("unknown option ") + arg;
      return parsed;
    }
  }
  // With no arguments (argc 1) the defaults stand: run, full screen, waiting for the refresh.
  return parsed;
}
