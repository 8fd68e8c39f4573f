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

// The help is set from its tables: no line wider than a terminal, the option
// texts in one column, a usage group or an exit status with the first word of
// its meaning never split over two lines.
TEST(UsageText, WrapsToTheTerminalKeepingGroupsTogether) {
  const UsageText usage = {
      "prog",
      "[--alpha WIDTHxHEIGHT] [--beta N] [--gamma] [--delta PATH] (--out FILE | --frames DIR)",
      "One paragraph that is long enough to need a second line when it is wrapped at the width "
      "of a terminal.\n\nAnother.",
      {{"--alpha", "WIDTHxHEIGHT",
        "a text long enough to wrap onto a second line under the first, "
        "in the column of option texts"},
       {"--gamma", "", "short"}},
      "",
      {{0, "done"},
       {1, "it failed, in a way that takes this many words to say"},
       {2, "bad arguments"}},
  };
  const std::string help = formatUsage(usage);
  EXPECT_EQ(help.rfind("usage: prog [--alpha WIDTHxHEIGHT] [--beta N] [--gamma] [--delta PATH]\n"
                       "            (--out FILE | --frames DIR)\n\n",
                       0),
            0u)
      << help;
  EXPECT_NE(help.find("\n\nAnother.\n\n  --alpha WIDTHxHEIGHT  a text long enough"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n                        first, in the column of option texts\n"
                      "  --gamma               short\n\n"),
            std::string::npos)
      << help;
  // "2" would fit at the end of the line; "2 bad" does not.
  EXPECT_NE(help.find("many words to say;\n2 bad arguments.\n"), std::string::npos) << help;
  size_t start = 0;
  for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, kUsageWidth) << help.substr(start, end - start);
  }
}

// Every option the help lists is one the demo takes.
TEST(DemoOptions, HelpListsOnlyOptionsTheDemoTakes) {
  for (const OptionHelp& option : demoUsage().options) {
    SCOPED_TRACE(option.name);
    EXPECT_NE(parse({option.name.c_str()}).outcome, DemoArguments::Outcome::kRefused);
  }
  EXPECT_EQ(demoUsage().options.size(), 4u);
}

}  // namespace
