// Runs a program as a child process for tests: arguments, extra environment,
// working folder and standard input in; exit status and both outputs out.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
  int exitStatus = -1;  // -1 when the child was killed or did not exit
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // set ("" value: unset)
  std::string workingDir;                                       // "" keeps the current one
  std::string input;                                            // written to standard input
  double timeoutSeconds = 60;                                    // then the child is killed
};

ProcessResult runProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});
