// tools/sandcapture/encoder_process.cpp -- the encoder child and its pipe.
#include "tools/sandcapture/encoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "tools/sandcapture/stall.h"

extern char** environ;

namespace {

constexpr char kDefaultPath[] = "/usr/local/bin:/usr/bin:/bin";
constexpr int kPipeBytes = 1 << 20;

// How often a wait for a child's end looks whether it has ended, in ms.
constexpr int kReapMs = 10;

// Kills the stuck child and reaps it.
int endStuckChild(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return kStuckStatus;
}

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts `arguments` with the file actions given; SIGPIPE back at its default
// in the child, which we ignore to see a dead child as a failed write.
pid_t spawnWith(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  return pid;
}

}  // namespace

std::string findInFolder(const std::string& folder, const char* name) {
  const std::string candidate = folder + "/" + name;
  if (!isExecutableFile(candidate)) {
    return "";
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
  return error ? "" : absolute.lexically_normal().string();
}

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
    const std::string found =
        findInFolder(end == start ? "." : folders.substr(start, end - start), name);
    if (!found.empty()) {
      return found;
    }
    start = end + 1;
  }
  return "";
}

ChildPipe startWithInputPipe(const std::vector<std::string>& arguments, const std::string& output) {
  ChildPipe child;
  child.output = output;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  child.pid = spawnWith(arguments, actions);
  const int spawnError = errno;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (child.pid < 0) {
    close(ends[1]);
    errno = spawnError;
    return child;
  }
  child.input = ends[1];
  // Non-blocking, so that an encoder that has stopped taking frames is seen
  // (see writeToChild) instead of holding the capture for ever.
  fcntl(child.input, F_SETFL, fcntl(child.input, F_GETFL) | O_NONBLOCK);
  // A deeper pipe lets the encoder fall behind by a frame without stalling us;
  // the kernel's limit may refuse the size, which only costs speed.
  fcntl(child.input, F_SETPIPE_SZ, kPipeBytes);
  return child;
}

ChildWrite writeToChild(const ChildPipe& child, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  ChildWatch watch = watchChild(child.pid, child.output);
  while (count > 0) {
    const ssize_t written = write(child.input, next, count);
    if (written > 0) {
      next += written;
      count -= static_cast<size_t>(written);
      noteProgress(watch);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd input = {child.input, POLLOUT, 0};
      if (poll(&input, 1, kWatchMs) == 0 && stuck(watch)) {
        return ChildWrite::kStuck;
      }
    } else if (written == 0 || errno != EINTR) {
      return ChildWrite::kClosed;
    }
  }
  return ChildWrite::kDone;
}

std::string finishChild(ChildPipe& child) {
  if (child.input >= 0) {
    close(child.input);
    child.input = -1;
  }
  const int status = waitForChild(child.pid, child.output);
  child.pid = -1;
  return howChildEnded(status);
}

void killChild(ChildPipe& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
  }
  finishChild(child);
}

int runAndRead(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    return -1;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  const pid_t pid = spawnWith(arguments, actions);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  // Both at once, so that neither pipe fills while we wait on the other.
  pollfd ends[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  ChildWatch watch = watchChild(pid);
  bool stuckChild = false;
  while (pid > 0 && (ends[0].fd >= 0 || ends[1].fd >= 0)) {
    const int ready = poll(ends, 2, kWatchMs);
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready == 0 && stuck(watch)) {
      stuckChild = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
        noteProgress(watch);
      } else if (got == 0 || errno != EINTR) {
        ends[i].fd = -1;  // a negative descriptor is skipped by poll
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (stuckChild) {
    return endStuckChild(pid);
  }
  return pid > 0 ? waitForChild(pid) : -1;
}

int waitForChild(pid_t pid, const std::string& output) {
  ChildWatch watch = watchChild(pid, output);
  for (;;) {
    int status = 0;
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid) {
      return status;
    }
    if (waited < 0 && errno != EINTR) {
      return -1;
    }
    if (stuck(watch)) {
      return endStuckChild(pid);
    }
    poll(nullptr, 0, kReapMs);
  }
}

std::string howChildEnded(int status) {
  if (status == -1) {
    return "lost track of it";
  }
  if (status == kStuckStatus) {
    return "made no progress for " + std::to_string(stallLimit().count()) + " s and was ended";
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return "signal " + std::to_string(WTERMSIG(status));
}
