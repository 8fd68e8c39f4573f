// tools/sandcapture/stall.cpp -- the limit on waiting for a stuck child, and
// the watch that tells a stuck child from a slow one.
#include "tools/sandcapture/stall.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A frame takes well under a second of processor time even at the largest
// size; a minute leaves room for a machine crowded with other work.
constexpr long kStallSeconds = 60;
constexpr long kLongestStallSeconds = 24 * 60 * 60;

// A look this long after the one before it means the capture did not run in
// between: stopped with its process group, children and all (Ctrl-Z), or the
// whole machine held up. Only this much of such a gap counts against the child.
constexpr auto kLongestCountedGap = std::chrono::seconds(1);

// What the process `pid` has done, all its threads: processor time in clock
// ticks plus page faults (a process loading its code and data from a slow
// disk uses little processor time, but faults). It only grows; -1 once it
// cannot be read.
long long workDone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The name, in brackets, may hold spaces; the state (field 3) follows it.
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(nameEnd + 1));
  long long value = 0;
  long long work = 0;
  std::string skipped;
  for (int field = 3; field <= 15; ++field) {
    if (field == 10 || field == 12 || field == 14 || field == 15) {
      fields >> value;  // minor faults, major faults, user time, system time
      work += value;
    } else {
      fields >> skipped;
    }
  }
  return fields ? work : -1;
}

long long fileBytes(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size)
                                                         : -1;
}

}  // namespace

std::chrono::seconds stallLimit() {
  // SANDCAPTURE_STALL_SECONDS is a seam for the tests, which stop a child on
  // purpose and should not wait a minute for the verdict; left out of the
  // usage on purpose.
  static const long seconds = [] {
    const char* text = std::getenv("SANDCAPTURE_STALL_SECONDS");
    const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= kLongestStallSeconds ? value : kStallSeconds;
  }();
  return std::chrono::seconds(seconds);
}

ChildWatch watchChild(pid_t pid, const std::string& output) {
  ChildWatch watch;
  watch.pid = pid;
  watch.output = output;
  watch.work = workDone(pid);
  watch.outputBytes = fileBytes(output);
  watch.lastLook = std::chrono::steady_clock::now();
  return watch;
}

void noteProgress(ChildWatch& watch) {
  watch.idle = {};
  watch.lastLook = std::chrono::steady_clock::now();
}

bool stuck(ChildWatch& watch) {
  const auto now = std::chrono::steady_clock::now();
  const auto gap = now - watch.lastLook;
  watch.lastLook = now;
  const long long work = workDone(watch.pid);
  const long long outputBytes = fileBytes(watch.output);
  if (work != watch.work || outputBytes != watch.outputBytes) {
    watch.work = work;
    watch.outputBytes = outputBytes;
    watch.idle = {};
    return false;
  }
  watch.idle += std::min<std::chrono::steady_clock::duration>(gap, kLongestCountedGap);
  return watch.idle >= stallLimit();
}
