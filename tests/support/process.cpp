// tests/support/process.cpp -- child processes with captured output.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Runs in the forked child: it leads its own group if asked, moves the given ends onto 0, 1 and 2,
// then sets the environment and folder before exec; a folder it cannot enter, or a failed exec,
// shows as exit status 127.
[[noreturn]] void execChild(const std::vector<std::string>& arguments, const ProcessOptions& options,
                            int in, int out, int err) {
  if (options.ownProcessGroup) {
    setpgid(0, 0);
  }
  // dup2 leaves the copies on 0, 1 and 2 without close-on-exec, so they survive execv while the
  // O_CLOEXEC originals close.
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (const auto& [name, value] : options.environment) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
    _exit(127);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // execv does not search PATH, so arguments[0] must be a path to the program; it is also passed
  // as argv[0].
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    execChild(arguments, options, in[0], out[1], err[1]);
  }
  // The parent drops the child's ends, or end-of-file on out and err would never come.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Ignored for the whole test process, so writing input to a child that has already exited fails
  // with EPIPE instead of killing the test.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  size_t written = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(options.timeoutSeconds);
  bool outOpen = true, errOpen = true;
  // Output is drained while input is written, so a child blocked on a full output pipe cannot
  // stall the writer; the loop ends when both outputs reach end-of-file or the time runs out.
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The killed child is still reaped below and reports exitStatus -1.
      kill(child, SIGKILL);
      break;
    }
    // A negative descriptor is skipped by poll.
    pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                     {errOpen ? err[0] : -1, POLLIN, 0},
                     {in[1], POLLOUT, 0}};
    poll(fds, in[1] >= 0 ? 3 : 2, static_cast<int>(left.count()));
    char buffer[65536];
    std::string* sinks[2] = {&result.out, &result.err};
    bool* open[2] = {&outOpen, &errOpen};
    for (int i = 0; i < 2; ++i) {
      // POLLHUP alone still leads to a read, which returns 0 at end-of-file and closes that
      // stream.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
          *open[i] = false;
        }
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Partial writes advance `written`; an error such as EPIPE, or the last byte sent, closes
      // the end so the child sees end-of-file.
      const ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
      written += n > 0 ? static_cast<size_t>(n) : 0;
      if (n < 0 || written == options.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) {
    close(in[1]);
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& arguments,
                                     const ProcessOptions& options, const std::string& outPath,
                                     const std::string& errPath) {
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    execChild(arguments, options, in, out, err);
  }
  // Here too, as a shell does, so that the group is there before fork returns
  // to the test, whichever process runs first.
  if (pid_ > 0 && options.ownProcessGroup) {
    setpgid(pid_, pid_);
  }
  close(in);
  close(out);
  close(err);
}

BackgroundProcess::~BackgroundProcess() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Polls every 10 ms without blocking; a timeout returns -1 and changes nothing, so a later call
// can wait again, and after the exit each call returns the stored status.
int BackgroundProcess::waitFor(double seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (running()) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}
