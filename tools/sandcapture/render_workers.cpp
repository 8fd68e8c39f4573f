// tools/sandcapture/render_workers.cpp -- the worker processes that draw the
// capture's frames, and the capture's side of them.
#include "tools/sandcapture/render_workers.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/demo.h"
#include "platform/frame_clock.h"
#include "tools/sandcapture/encoder_process.h"
#include "tools/sandcapture/stall.h"

namespace {

// Frames a worker may have drawn that the capture has not taken yet: enough to
// ride over uneven frames, few enough that memory stays small.
constexpr int kSlotsPerWorker = 3;
constexpr int64_t kReadyNote = -1;  // the worker's GL surface and scene are set up

struct Worker {
  pid_t pid = -1;
  int notes = -1;     // read end: the frames the worker has drawn, as int64_t
  int releases = -1;  // write end: one byte per slot handed back
  bool ready = false;
};

RenderJob job;
int workerCount = 0;
std::vector<Worker> workers;  // worker i draws frames i, i + workerCount, ...
size_t frameBytes = 0;
uint8_t* slots = nullptr;  // kSlotsPerWorker frames per worker, mapped before the forks
size_t slotsBytes = 0;
std::string failure;

uint8_t* slotFor(int64_t frame) {
  const int64_t worker = frame % workerCount;
  const int64_t turn = frame / workerCount;  // the worker's own frames before this one
  return slots + (worker * kSlotsPerWorker + turn % kSlotsPerWorker) * frameBytes;
}

// --- in a worker

[[noreturn]] void quitWorker(const std::string& message) {
  std::fprintf(stderr, "sandcapture: %s\n", message.c_str());
  _exit(1);
}

void openOffscreenGl(int width, int height) {
  // Never a window, whatever display the machine has.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0) {
    quitWorker(std::string("cannot start offscreen video: ") + SDL_GetError());
  }
  // Full colour: a video frame is stored at 8 bits a channel.
  requestGlAttributes(8);
  const SDL_Surface* surface = SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
  GLint largest[2] = {0, 0};
  if (surface != nullptr) {
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  }
  if (surface == nullptr || surface->w != width || surface->h != height || largest[0] < width ||
      largest[1] < height) {
    quitWorker("cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
               " offscreen GL surface" +
               (surface == nullptr ? std::string(": ") + SDL_GetError() : ""));
  }
}

// The scene's set-up, which may print a line about a data file: the first
// worker speaks for all, since they all read the same files.
void initSceneQuietlyUnlessFirst(int index) {
  const int savedError = index > 0 ? dup(STDERR_FILENO) : -1;
  const int nowhere = savedError >= 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  if (nowhere >= 0) {
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
  initScene(job.width, job.height);
  if (savedError >= 0) {
    dup2(savedError, STDERR_FILENO);
    close(savedError);
  }
}

// The back buffer after a frame into `rgb`: top row first, R G B.
void readFrame(std::vector<uint8_t>& bottomUp, uint8_t* rgb) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, job.width, job.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t row = static_cast<size_t>(job.width) * 3;
  for (int y = 0; y < job.height; ++y) {
    std::memcpy(rgb + y * row, &bottomUp[(job.height - 1 - y) * row], row);
  }
}

bool sendNote(int fd, int64_t note) {
  ssize_t written;
  while ((written = write(fd, &note, sizeof note)) < 0 && errno == EINTR) {
  }
  return written == sizeof note;
}

bool awaitRelease(int fd) {
  char byte;
  ssize_t got;
  while ((got = read(fd, &byte, 1)) < 0 && errno == EINTR) {
  }
  return got == 1;
}

// Draws worker `index`'s frames into its slots, and exits. A capture that has
// gone shows as a pipe that fails; the worker then just stops.
[[noreturn]] void runWorker(int index, int notes, int releases) {
  // Ctrl-C reaches the whole process group: it ends the worker at once, and
  // the capture says it was interrupted.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal, SIG_DFL);
  }
  openOffscreenGl(job.width, job.height);
  initSceneQuietlyUnlessFirst(index);
  useFrameClocks();
  if (!sendNote(notes, kReadyNote)) {
    _exit(0);
  }
  std::vector<uint8_t> bottomUp(frameBytes);
  int64_t released = 0;  // own frames whose slot the capture has handed back
  for (int64_t k = 0; k < job.frames; ++k) {
    setFrameClocks(k, job.fps, job.trackUs);
    const bool own = k % workerCount == index;
    // Every frame leaves line smoothing and the font's texture on for the
    // next, which the first frame of all does without: the frame before the
    // first own one is drawn too, so that the worker's frames look as they do
    // in a capture that draws them all. Other frames only move the clocks.
    if (own || k + 1 == index) {
      renderFrame();
    } else {
      passFrame();
    }
    if (!own) {
      continue;
    }
    if (k / workerCount - released == kSlotsPerWorker) {
      if (!awaitRelease(releases)) {
        _exit(0);
      }
      ++released;
    }
    readFrame(bottomUp, slotFor(k));
    if (!sendNote(notes, k)) {
      _exit(0);
    }
  }
  _exit(0);
}

// --- in the capture

bool forkWorker(int index) {
  int notes[2];
  int releases[2];
  if (pipe2(notes, O_CLOEXEC) != 0) {
    failure = std::string("cannot start a render worker: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(releases, O_CLOEXEC) != 0) {
    failure = std::string("cannot start a render worker: ") + std::strerror(errno);
    close(notes[0]);
    close(notes[1]);
    return false;
  }
  const pid_t capture = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Never outlive the capture, even one killed outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != capture) {
      _exit(1);
    }
    // Only the capture may hold the other workers' pipes, or it would never
    // see one of them end.
    for (const Worker& other : workers) {
      close(other.notes);
      close(other.releases);
    }
    close(notes[0]);
    close(releases[1]);
    runWorker(index, notes[1], releases[0]);
  }
  const int forkError = errno;
  close(notes[1]);
  close(releases[0]);
  if (pid < 0) {
    failure = std::string("cannot start a render worker: ") + std::strerror(forkError);
    close(notes[0]);
    close(releases[1]);
    return false;
  }
  Worker worker;
  worker.pid = pid;
  worker.notes = notes[0];
  worker.releases = releases[1];
  workers.push_back(worker);
  return true;
}

std::string workerName(int index) {
  return "render worker " + std::to_string(index + 1) + " of " + std::to_string(workerCount);
}

WorkerWait workerEnded(int index) {
  Worker& worker = workers[index];
  const int status = waitForChild(worker.pid);
  worker.pid = -1;
  // Before it is set up, the first worker exits with status 1 only once it
  // has printed why (the sand picture, the GL surface).
  const bool toldWhy = index == 0 && !worker.ready && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  const std::string ended = howChildEnded(status);
  failure = toldWhy
                ? ""
                : workerName(index) + " died (" + (ended.empty() ? "exit status 0" : ended) + ")";
  return WorkerWait::kFailed;
}

// Reads worker `index`'s next note, waiting for as long as the worker works
// (see stall.h); `due` names what is awaited for the line that says the
// worker is stuck: a frame, or kReadyNote for its set-up.
WorkerWait readNote(int index, int64_t due, int64_t& note) {
  Worker& worker = workers[index];
  ChildWatch watch = watchChild(worker.pid);
  pollfd notes = {worker.notes, POLLIN, 0};
  int ready;
  while ((ready = poll(&notes, 1, kWatchMs)) == 0) {
    if (stuck(watch)) {
      failure = workerName(index) + " is stuck: " +
                (due == kReadyNote ? std::string("it was not set up")
                                   : "frame " + std::to_string(due) + " has not come") +
                " in " + std::to_string(stallLimit().count()) + " s";
      return WorkerWait::kFailed;
    }
  }
  if (ready < 0 && errno == EINTR) {
    return WorkerWait::kInterrupted;
  }
  // A note is written whole (well under PIPE_BUF), so it is read whole or not at all.
  const ssize_t got = read(worker.notes, &note, sizeof note);
  if (got < 0 && errno == EINTR) {
    return WorkerWait::kInterrupted;
  }
  if (got != sizeof note) {
    return workerEnded(index);
  }
  worker.ready = worker.ready || note == kReadyNote;
  return WorkerWait::kDone;
}

void closeWorker(Worker& worker) {
  close(worker.notes);
  close(worker.releases);
  worker.notes = worker.releases = -1;
}

void unmapSlots() {
  if (slots != nullptr) {
    munmap(slots, slotsBytes);
    slots = nullptr;
  }
}

}  // namespace

int coresAvailable() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerWait startRenderWorkers(const RenderJob& renderJob, int count) {
  job = renderJob;
  workerCount = static_cast<int>(std::clamp<int64_t>(count, 1, job.frames));
  frameBytes = static_cast<size_t>(job.width) * job.height * 3;
  slotsBytes = frameBytes * kSlotsPerWorker * workerCount;
  void* shared =
      mmap(nullptr, slotsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    failure = "cannot set aside " + std::to_string(slotsBytes >> 20) +
              " MB for the frames in flight: " + std::strerror(errno);
    return WorkerWait::kFailed;
  }
  slots = static_cast<uint8_t*>(shared);
  for (int index = 0; index < workerCount; ++index) {
    if (!forkWorker(index)) {
      return WorkerWait::kFailed;
    }
    int64_t note = 0;
    const WorkerWait ready = index == 0 ? readNote(0, kReadyNote, note) : WorkerWait::kDone;
    if (ready != WorkerWait::kDone) {
      return ready;
    }
  }
  return WorkerWait::kDone;
}

WorkerWait waitForFrame(int64_t frame, const uint8_t*& rgb) {
  const int index = static_cast<int>(frame % workerCount);
  int64_t note = kReadyNote;
  while (note == kReadyNote) {
    const WorkerWait got = readNote(index, frame, note);
    if (got != WorkerWait::kDone) {
      return got;
    }
  }
  if (note != frame) {
    failure = workerName(index) + " drew frame " + std::to_string(note) + " when frame " +
              std::to_string(frame) + " was due";
    return WorkerWait::kFailed;
  }
  rgb = slotFor(frame);
  return WorkerWait::kDone;
}

void releaseFrame(int64_t frame) {
  // Only a worker that has a frame left to draw in that slot waits for it.
  if (frame + int64_t{kSlotsPerWorker} * workerCount >= job.frames) {
    return;
  }
  const char byte = 0;
  while (write(workers[frame % workerCount].releases, &byte, 1) < 0 && errno == EINTR) {
  }
}

WorkerWait finishRenderWorkers() {
  for (int index = 0; index < workerCount; ++index) {
    Worker& worker = workers[index];
    const int status = waitForChild(worker.pid);
    const std::string ended = howChildEnded(status);
    worker.pid = -1;
    if (status == kStuckStatus) {
      failure = workerName(index) + " is stuck after its last frame: it " + ended;
      return WorkerWait::kFailed;
    }
    if (!ended.empty()) {
      failure = workerName(index) + " died (" + ended + ")";
      return WorkerWait::kFailed;
    }
  }
  for (Worker& worker : workers) {
    closeWorker(worker);
  }
  workers.clear();
  unmapSlots();
  return WorkerWait::kDone;
}

void stopRenderWorkers() {
  for (Worker& worker : workers) {
    if (worker.pid > 0) {
      kill(worker.pid, SIGKILL);
      waitForChild(worker.pid);
      worker.pid = -1;
    }
    closeWorker(worker);
  }
  workers.clear();
  unmapSlots();
}

std::string renderFailure() {
  return failure;
}
