// The external video encoder: finding a program on PATH and running it as a
// child that reads raw frames on its standard input; how a child ended.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Full path of the executable `name` in a folder of PATH, or "" when none.
std::string findOnPath(const char* name);

struct ChildPipe {
  pid_t pid = -1;
  int input = -1;  // write end of the child's standard input
};

// Starts `arguments` (the first being the program's path) with a pipe to its
// standard input; the child shares our standard error. pid -1 on failure.
ChildPipe startWithInputPipe(const std::vector<std::string>& arguments);

// Writes all of `bytes`; false when the child stopped reading.
bool writeToChild(const ChildPipe& child, const void* bytes, size_t count);

// Closes the pipe and waits. Empty when the child exited with status 0,
// otherwise how it ended ("exit status 1", "signal 9").
std::string finishChild(ChildPipe& child);

// Waits for the child `pid` to end; its wait status, -1 when it cannot.
int waitForChild(pid_t pid);

// Empty for a child that exited with status 0, otherwise how it ended, from
// its wait status.
std::string howChildEnded(int status);
