// The manual pages as man shows them, against what each program's --help
// prints: they render without a warning, hold the sections a manual page is
// read for, and list every option and exit status in the help's own words.
// `cmake --install` installs them beside programs that carry no .comment.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

struct Program {
  const char* name;
  const char* page;  // under the build's packaging/man/
  const char* path;
};

const Program kPrograms[] = {
    {"sanddemo", "sanddemo.6.gz", SANDDEMO_PATH},
    {"sandcapture", "sandcapture.1.gz", SANDCAPTURE_PATH},
    {"sandsim", "sandsim.1.gz", SANDSIM_PATH},
};

// Runs of spaces and line ends as one space, and none at either end.
std::string squeezed(const std::string& text) {
  std::istringstream words(text);
  std::string out;
  for (std::string word; words >> word;) {
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

ProcessOptions withEnvironment(std::vector<std::pair<std::string, std::string>> environment) {
  ProcessOptions options;
  options.environment = std::move(environment);
  return options;
}

// The page as man sets it for a terminal, lines long enough never to break.
std::string rendered(const std::string& page) {
  const ProcessResult man = runProcess(
      {"/usr/bin/man", "-l", page},
      withEnvironment({{"MANWIDTH", "2000"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}}));
  EXPECT_EQ(man.exitStatus, 0) << man.err;
  return man.out;
}

// The body of section `title` of a rendered page, squeezed.
std::string section(const std::string& text, const std::string& title) {
  const size_t start = text.find("\n" + title + "\n");
  if (start == std::string::npos) {
    return "";
  }
  const size_t body = start + title.size() + 2;
  size_t end = body;
  // The next heading is the next line that starts with a capital letter.
  while ((end = text.find('\n', end)) != std::string::npos && end + 1 < text.size() &&
         !(text[end + 1] >= 'A' && text[end + 1] <= 'Z')) {
    ++end;
  }
  return squeezed(text.substr(body, end == std::string::npos ? std::string::npos : end - body));
}

// The option rows of a --help text: "--fps N frames per second, ...", each
// with its wrapped lines joined.
std::vector<std::string> helpOptions(const std::string& help) {
  std::vector<std::string> rows;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) == 0) {
      rows.push_back(squeezed(line));
    } else if (!rows.empty() && !rows.back().empty() && line.rfind("    ", 0) == 0) {
      rows.back() += " " + squeezed(line);
    } else if (!line.empty() && line[0] != ' ') {
      rows.push_back("");  // a row ends where the table does
    }
  }
  std::vector<std::string> options;
  for (const std::string& row : rows) {
    if (!row.empty()) {
      options.push_back(row);
    }
  }
  return options;
}

// "0 done", "1 the capture failed ..." from the help's last paragraph.
std::vector<std::string> helpExitStatuses(const std::string& help) {
  const size_t start = help.find("Exit status: ");
  std::string text = squeezed(help.substr(start + 13));
  text.pop_back();  // the full stop
  std::vector<std::string> statuses;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find("; ", at), text.size());
    statuses.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return statuses;
}

TEST(ManualPages, RenderWithoutWarningsInTheUsualSections) {
  const char* const kSections[] = {"NAME",  "SYNOPSIS",    "DESCRIPTION", "OPTIONS",
                                   "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"};
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string page = std::string(MANUAL_DIR "/") + program.page;
    // As lintian runs it, with every warning groff has (groff -ww).
    const ProcessResult check = runProcess(
        {"/usr/bin/man", "--warnings=w", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page},
        withEnvironment({{"LC_ALL", "C.UTF-8"}, {"MANROFFSEQ", ""}, {"MANWIDTH", "80"}}));
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(check.err, "");

    const std::string text = rendered(page);
    size_t last = 0;
    for (const char* title : kSections) {
      const size_t at = text.find(std::string("\n") + title + "\n");
      EXPECT_NE(at, std::string::npos) << title;
      EXPECT_GT(at, last) << title << " out of order";
      last = at;
      EXPECT_NE(section(text, title), "") << title << " is empty";
    }
    EXPECT_EQ(section(text, "NAME").rfind(std::string(program.name) + " - ", 0), 0u);
  }
}

TEST(ManualPages, SayWhatTheHelpSaysOfEachOptionAndExitStatus) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ProcessResult help = runProcess({program.path, "--help"});
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const std::string text = rendered(std::string(MANUAL_DIR "/") + program.page);

    const std::string usage = squeezed(help.out.substr(0, help.out.find("\n\n")));
    EXPECT_EQ("usage: " + section(text, "SYNOPSIS"), usage);

    const std::vector<std::string> options = helpOptions(help.out);
    EXPECT_GE(options.size(), 3u) << help.out;
    const std::string optionSection = section(text, "OPTIONS");
    for (const std::string& option : options) {
      EXPECT_NE(optionSection.find(option), std::string::npos)
          << option << "\nnot in OPTIONS: " << optionSection;
    }
    const std::string exitSection = section(text, "EXIT STATUS");
    for (const std::string& status : helpExitStatuses(help.out)) {
      EXPECT_NE(exitSection.find(status), std::string::npos)
          << status << "\nnot in EXIT STATUS: " << exitSection;
    }
  }
}

// The tree `cmake --install` lays out holds the same pages, and programs
// without the compilers' .comment section.
TEST(ManualPages, InstalledWithProgramsThatCarryNoCompilerComment) {
  const std::string prefix = makeTempDir() + "/installed";
  const ProcessResult install =
      runProcess({CMAKE_PATH, "--install", SAND_BINARY_DIR, "--prefix", prefix});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string name = program.page;
    const std::string section = "man" + name.substr(name.find('.') + 1, 1);
    EXPECT_EQ(readFile(prefix + "/share/man/" + section + "/" + name),
              readFile(std::string(MANUAL_DIR "/") + name));
  }
  for (const std::string binary :
       {"/bin/sandcapture", "/bin/sandsim", "/" PROGRAM_DIR "/sanddemo"}) {
    SCOPED_TRACE(binary);
    const ProcessResult sections = runProcess({"/usr/bin/readelf", "-S", "-W", prefix + binary});
    ASSERT_EQ(sections.exitStatus, 0) << sections.err;
    EXPECT_NE(sections.out.find(".text"), std::string::npos);
    EXPECT_EQ(sections.out.find(".comment"), std::string::npos);
  }
  fs::remove_all(fs::path(prefix).parent_path());
}

}  // namespace
