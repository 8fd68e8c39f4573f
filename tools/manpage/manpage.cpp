// manpage -- writes a program's manual page from its template
// (packaging/man/NAME.SECTION.in) and the program's own --help tables, so
// that the page's synopsis, options and exit statuses are those the program
// prints and parses:
//
//   manpage PROGRAM TEMPLATE OUTPUT
//
// PROGRAM is sanddemo, sandcapture or sandsim. In the template, a line that
// is only %SYNOPSIS%, %ABOUT%, %OPTIONS%, %NOTES% or %EXIT_STATUS% becomes
// that part in roff; every other line is copied. Exit status: 0 done, 1 a
// file could not be read or written, 2 bad arguments.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/usage_text.h"
#include "tools/sandcapture/options.h"
#include "tools/sandsim/options.h"

namespace {

// `text` as roff input text: a backslash printed as one, a dash that is not
// a hyphen inside a word (an option's "--", "'-'") as a minus sign.
std::string roffText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool betweenLetters = i > 0 && i + 1 < text.size() &&
                                std::isalnum(static_cast<unsigned char>(text[i - 1])) &&
                                std::isalnum(static_cast<unsigned char>(text[i + 1]));
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && !betweenLetters) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A paragraph as roff input lines of a readable length; a line that would
// start with a control character is kept as text.
std::string roffParagraph(const std::string& text) {
  std::string out;
  std::istringstream lines(wrapUsage(text, 0, 0));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
      out += "\\&";
    }
    out += roffText(line) + '\n';
  }
  return out;
}

// Paragraphs "\n\n" apart, each its own roff paragraph.
std::string roffParagraphs(const std::string& paragraphs) {
  std::string out;
  size_t start = 0;
  while (start < paragraphs.size()) {
    size_t end = paragraphs.find("\n\n", start);
    if (end == std::string::npos) {
      end = paragraphs.size();
    }
    out += (out.empty() ? "" : ".PP\n") + roffParagraph(paragraphs.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

std::string bold(const std::string& text) {
  return "\\fB" + roffText(text) + "\\fR";
}
std::string italic(const std::string& text) {
  return "\\fI" + roffText(text) + "\\fR";
}

// The usage line: the name and the options in bold, what they take in
// italics, brackets, bars and redirections as they are.
std::string roffSynopsis(const UsageText& usage) {
  std::string out = ".B " + usage.program + "\n";
  std::istringstream words(usage.synopsis);
  std::string line;
  for (std::string word; words >> word;) {
    size_t first = word.find_first_not_of("[(");
    size_t last = word.find_last_not_of("])");
    const std::string core = first == std::string::npos ? "" : word.substr(first, last - first + 1);
    std::string shown = core;
    if (core.rfind("-", 0) == 0) {
      shown = bold(core);
    } else if (!core.empty() && core != "|" && core != "<") {
      shown = italic(core);
    }
    line += (line.empty() ? "" : " ") + word.substr(0, first == std::string::npos ? 0 : first) +
            shown + word.substr(last == std::string::npos ? word.size() : last + 1);
  }
  return out + line + '\n';
}

std::string roffOptions(const UsageText& usage) {
  std::string out;
  for (const OptionHelp& option : usage.options) {
    out += ".TP\n" + bold(option.name) + (option.value.empty() ? "" : " " + italic(option.value)) +
           '\n' + roffParagraph(option.text);
  }
  return out;
}

std::string roffExitStatus(const UsageText& usage) {
  std::string out;
  for (const ExitStatusHelp& exit : usage.exitStatuses) {
    out += ".TP\n.B " + std::to_string(exit.status) + '\n' + roffParagraph(exit.meaning);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, const UsageText*> programs = {
      {"sanddemo", &demoUsage()}, {"sandcapture", &captureUsage()}, {"sandsim", &sandsimUsage()}};
  if (argc != 4 || programs.count(argv[1]) == 0) {
    std::fputs("usage: manpage (sanddemo|sandcapture|sandsim) TEMPLATE OUTPUT\n", stderr);
    return 2;
  }
  const UsageText& usage = *programs.at(argv[1]);
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "manpage: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::map<std::string, std::string> parts = {
      {"%SYNOPSIS%", roffSynopsis(usage)},      {"%ABOUT%", roffParagraphs(usage.about)},
      {"%OPTIONS%", roffOptions(usage)},        {"%NOTES%", roffParagraphs(usage.notes)},
      {"%EXIT_STATUS%", roffExitStatus(usage)},
  };
  std::string page;
  for (std::string line; std::getline(in, line);) {
    const auto part = parts.find(line);
    page += part != parts.end() ? part->second : line + '\n';
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "manpage: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
