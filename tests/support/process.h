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
  // The child leads a process group of its own, which a test can stop and
  // continue as a shell's job control does (Ctrl-Z, fg) without stopping itself.
  bool ownProcessGroup = false;
};

ProcessResult runProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// A child that runs while the test goes on; its outputs go to files. Killed
// when the object goes away, if it is still running.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& arguments, const ProcessOptions& options,
                    const std::string& outPath, const std::string& errPath);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The exit status once the child has exited within `seconds`; -1 when it is
  // still running or was killed by a signal; -2 before it has been waited for.
  int waitFor(double seconds);
  bool running() const { return pid_ > 0 && !exited_; }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  bool exited_ = false;
  int status_ = -2;
};
