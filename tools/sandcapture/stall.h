// How the capture tells a stuck child from a slow one. A child that should be
// making progress (a render worker drawing, the encoder taking frames or
// finishing the video, ffprobe reading it back) counts as stuck once it has
// shown no sign of work for stallLimit(): nothing the caller saw from it, no
// processor time used, no memory paged in, no growth of the file it writes.
// Stopped, or hung on something that will not come (a dead disk, a driver).
// Only time in which the capture itself ran counts, so a capture stopped with
// its whole process group (Ctrl-Z) and continued goes on as if it had not
// been. Waiting, and what a stuck child means, stay with the callers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

std::chrono::seconds stallLimit();

// How long a wait sleeps at most between looks at the child it waits on, in
// ms; a look that comes much later shows that the capture was not running.
constexpr int kWatchMs = 100;

struct ChildWatch {
  pid_t pid = -1;
  std::string output;          // a file the child writes, or ""
  long long work = -1;         // processor ticks and page faults at the last look
  long long outputBytes = -1;  // the output's size at the last look, -1 while it is missing
  std::chrono::steady_clock::time_point lastLook;
  std::chrono::steady_clock::duration idle{};  // counted time without a sign of work
};

// Starts watching the child `pid`, and the file `output` it writes, if any.
ChildWatch watchChild(pid_t pid, const std::string& output = "");

// The caller saw the child work: it took bytes, sent a frame or wrote output.
void noteProgress(ChildWatch& watch);

// Looks at the child: true once it has shown no sign of work for stallLimit().
// Call at least every kWatchMs while waiting on it.
bool stuck(ChildWatch& watch);
