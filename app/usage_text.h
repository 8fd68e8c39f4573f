// A program's --help as data: the usage line, what the program does, its
// options and its exit statuses. The program prints it with formatUsage; the
// manual page generator (tools/manpage) sets the same tables in roff, so the
// help and the manual page cannot say different things. Header-only, as the
// browser and Windows builds of the tools take no other source with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

struct OptionHelp {
  std::string name;   // "--fps"
  std::string value;  // what it takes, "N"; empty for a flag
  std::string text;   // what it does, unwrapped
};

struct ExitStatusHelp {
  int status;
  std::string meaning;  // "bad arguments"
};

struct UsageText {
  std::string program;                       // "sandcapture"
  std::string synopsis;                      // what follows the name on the usage line
  std::string about;                         // paragraphs, "\n\n" apart, unwrapped
  std::vector<OptionHelp> options;           // in the order --help lists them
  std::string notes;                         // paragraphs after the options
  std::vector<ExitStatusHelp> exitStatuses;  // in increasing order
};

constexpr std::size_t kUsageWidth = 79;  // columns of a terminal line, less one

// The words of `text`, split at spaces; with `keepGroups`, a bracketed group
// of a usage line such as "[--fps N]" stays one word.
inline std::vector<std::string> usageWords(const std::string& text, bool keepGroups) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  for (const char c : text) {
    if (keepGroups) {
      depth += (c == '[' || c == '(') - (c == ']' || c == ')');
    }
    if (c == ' ' && depth <= 0) {
      if (!word.empty()) {
        words.push_back(word);
      }
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

// `words` set one space apart in lines of at most kUsageWidth columns (a
// longer word alone on its line); the first line starts at column `column`,
// the others are indented by `indent`.
inline std::string wrapWords(const std::vector<std::string>& words, std::size_t column,
                             std::size_t indent) {
  std::string out;
  std::size_t at = column;
  bool lineHasWord = false;
  for (const std::string& word : words) {
    if (lineHasWord && at + 1 + word.size() > kUsageWidth) {
      out += '\n' + std::string(indent, ' ');
      at = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    lineHasWord = true;
  }
  return out;
}

inline std::string wrapUsage(const std::string& text, std::size_t column, std::size_t indent,
                             bool keepGroups = false) {
  return wrapWords(usageWords(text, keepGroups), column, indent);
}

// Each paragraph of `paragraphs` wrapped, with a blank line after each.
inline std::string wrapParagraphs(const std::string& paragraphs) {
  std::string out;
  std::size_t start = 0;
  while (start < paragraphs.size()) {
    std::size_t end = paragraphs.find("\n\n", start);
    if (end == std::string::npos) {
      end = paragraphs.size();
    }
    out += wrapUsage(paragraphs.substr(start, end - start), 0, 0) + "\n\n";
    start = end + 2;
  }
  return out;
}

// "--fps N", as the option table and the manual page show it.
inline std::string optionWithValue(const OptionHelp& option) {
  return option.value.empty() ? option.name : option.name + ' ' + option.value;
}

// The text --help prints: the usage line, what the program does, the option
// table with its texts in one column, the notes and the exit statuses.
inline std::string formatUsage(const UsageText& usage) {
  std::string out = wrapUsage("usage: " + usage.program + ' ' + usage.synopsis, 0,
                              usage.program.size() + 8, true) +
                    "\n\n" + wrapParagraphs(usage.about);
  std::size_t widest = 0;
  for (const OptionHelp& option : usage.options) {
    widest = std::max(widest, optionWithValue(option).size());
  }
  const std::size_t column = 2 + widest + 2;
  for (const OptionHelp& option : usage.options) {
    const std::string shown = "  " + optionWithValue(option);
    out += shown + std::string(column - shown.size(), ' ') +
           wrapUsage(option.text, column, column) + '\n';
  }
  out += '\n' + wrapParagraphs(usage.notes);
  // Each status stays on a line with the first word of its meaning.
  std::vector<std::string> statuses = {"Exit", "status:"};
  for (std::size_t k = 0; k < usage.exitStatuses.size(); ++k) {
    const std::string meaning =
        usage.exitStatuses[k].meaning + (k + 1 < usage.exitStatuses.size() ? ";" : ".");
    std::vector<std::string> words = usageWords(meaning, false);
    words.front() = std::to_string(usage.exitStatuses[k].status) + ' ' + words.front();
    statuses.insert(statuses.end(), words.begin(), words.end());
  }
  return out + wrapWords(statuses, 0, 0) + '\n';
}
