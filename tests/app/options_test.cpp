// The demo's command line read as plain data.
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

DemoArguments parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "sanddemo");
  return parseDemoArguments(static_cast<int>(arguments.size()), arguments.data());
}

TEST(DemoOptions, EachArgumentHasItsMeaning) {
  using Outcome = DemoArguments::Outcome;
  struct Case {
    std::vector<const char*> arguments;
    Outcome outcome;
    bool window;
    bool vsync;
    const char* problem;
  } cases[] = {
      {{}, Outcome::kRun, false, true, ""},
      {{"--window"}, Outcome::kRun, true, true, ""},
      {{"--no-vsync", "--window"}, Outcome::kRun, true, false, ""},
      {{"--window", "--help", "--bogus"}, Outcome::kHelp, true, true, ""},
      {{"--version"}, Outcome::kVersion, false, true, ""},
      {{"--window", "window"}, Outcome::kRefused, true, true, "unknown option window"},
      {{"-w"}, Outcome::kRefused, false, true, "unknown option -w"},
      {{"--window="}, Outcome::kRefused, false, true, "unknown option --window="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    const DemoArguments parsed = parse(c.arguments);
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.options.window, c.window);
    EXPECT_EQ(parsed.options.vsync, c.vsync);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

}  // namespace
