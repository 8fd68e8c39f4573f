// tools/sandcapture/encoder_process.cpp -- the encoder child and its pipe.
#include "tools/sandcapture/encoder_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace {

constexpr char kDefaultPath[] = "/usr/local/bin:/usr/bin:/bin";
constexpr int kPipeBytes = 1 << 20;

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : kDefaultPath;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) {
      end = folders.size();
    }
    // An empty entry is the working directory, as for the shell.
    const std::string folder = end == start ? "." : folders.substr(start, end - start);
    const std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

ChildPipe startWithInputPipe(const std::vector<std::string>& arguments) {
  ChildPipe child;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return child;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // We ignore SIGPIPE to see a dead child as a failed write; the child should not.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int failed = posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failed != 0) {
    close(ends[1]);
    child.pid = -1;
    return child;
  }
  child.input = ends[1];
  // A deeper pipe lets the encoder fall behind by a frame without stalling us;
  // the kernel's limit may refuse the size, which only costs speed.
  fcntl(child.input, F_SETPIPE_SZ, kPipeBytes);
  return child;
}

bool writeToChild(const ChildPipe& child, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = write(child.input, next, count);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

std::string finishChild(ChildPipe& child) {
  if (child.input >= 0) {
    close(child.input);
    child.input = -1;
  }
  const int status = waitForChild(child.pid);
  child.pid = -1;
  return howChildEnded(status);
}

int waitForChild(pid_t pid) {
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited < 0 ? -1 : status;
}

std::string howChildEnded(int status) {
  if (status == -1) {
    return "lost track of it";
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return "signal " + std::to_string(WTERMSIG(status));
}
