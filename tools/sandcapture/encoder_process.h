// The external video encoder: finding a program on PATH and running it as a
// child that reads raw frames on its standard input, or as one whose output
// is read back; how a child ended.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Absolute path of the executable `name` in a folder of PATH, or "" when none.
// Absolute, so that it still names the program once the capture has entered
// the data folder, whatever relative entry PATH found it in.
std::string findOnPath(const char* name);

// Absolute path of the executable `name` in `folder`, or "" when none.
std::string findInFolder(const std::string& folder, const char* name);

struct ChildPipe {
  pid_t pid = -1;
  int input = -1;      // write end of the child's standard input
  std::string output;  // the file the child writes, whose growth shows it working
};

// Starts `arguments` (the first being the program's path) with a pipe to its
// standard input; the child shares our standard error and writes `output`.
// pid -1 on failure.
ChildPipe startWithInputPipe(const std::vector<std::string>& arguments, const std::string& output);

enum class ChildWrite {
  kDone,
  kClosed,  // the child stopped reading
  kStuck,   // the child took nothing and showed no other sign of work (see stall.h)
};

// Writes all of `bytes`, waiting for the child to take more for as long as it
// is working, however slowly.
ChildWrite writeToChild(const ChildPipe& child, const void* bytes, size_t count);

// Closes the pipe and waits. Empty when the child exited with status 0,
// otherwise how it ended ("exit status 1", "signal 9").
std::string finishChild(ChildPipe& child);

// Kills the child and waits for it: after a failure, nothing it could still
// write is wanted.
void killChild(ChildPipe& child);

// Runs `arguments` (the first being the program's path) with no input and
// collects both its outputs. Its wait status, -1 when it could not be started,
// kStuckStatus when it was ended for being stuck (as waitForChild).
int runAndRead(const std::vector<std::string>& arguments, std::string& out, std::string& err);

// The wait status of a child ended for being stuck.
constexpr int kStuckStatus = -2;

// Waits for the child `pid`, which writes the file `output` if any, to end;
// its wait status, -1 when it cannot. A child stuck for stallLimit() (see
// stall.h) is killed: kStuckStatus.
int waitForChild(pid_t pid, const std::string& output = "");

// Empty for a child that exited with status 0, otherwise how it ended, from
// its wait status.
std::string howChildEnded(int status);
