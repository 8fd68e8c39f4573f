// app/options.cpp -- reads the demo's command line.
#include "app/options.h"

#include <cstring>

const char kDemoUsage[] =
    "usage: sanddemo [--window] [--no-vsync]\n"
    "\n"
    "Shows the sand demo: coloured sand falling and piling up in a turning box\n"
    "on the beat of its music, full screen at 1024 x 768. Escape or closing the\n"
    "window ends it.\n"
    "\n"
    "  --window     a 1024 x 768 window instead of full screen\n"
    "  --no-vsync   draw frames as fast as possible instead of waiting for the\n"
    "               display's refresh\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "The demo reads its four data files from the folder it is started in; the\n"
    "installed sanddemo starts it in its own data folder.\n"
    "\n"
    "Exit status: 0 after Escape or closing the window; 1 the demo cannot\n"
    "start; 2 bad arguments.\n";

const char kDemoVersion[] = SAND_VERSION;

DemoArguments parseDemoArguments(int argc, const char* const* argv) {
  DemoArguments parsed;
  for (int a = 1; a < argc; ++a) {
    const char* arg = argv[a];
    if (std::strcmp(arg, "--help") == 0) {
      parsed.outcome = DemoArguments::Outcome::kHelp;
      return parsed;
    }
    if (std::strcmp(arg, "--version") == 0) {
      parsed.outcome = DemoArguments::Outcome::kVersion;
      return parsed;
    }
    if (std::strcmp(arg, "--window") == 0) {
      parsed.options.window = true;
    } else if (std::strcmp(arg, "--no-vsync") == 0) {
      parsed.options.vsync = false;
    } else {
      parsed.outcome = DemoArguments::Outcome::kRefused;
      parsed.problem = std::string("unknown option ") + arg;
      return parsed;
    }
  }
  return parsed;
}
