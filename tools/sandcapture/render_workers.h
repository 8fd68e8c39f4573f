// The capture's renderers: worker processes, each with its own offscreen GL
// surface (SDL 1.2 holds one GL context per process), that replay the
// simulation through every frame time and draw every Nth frame into memory
// shared with the capture, which takes the frames back in order. What becomes
// of the frames, and how the capture fails, stay with the caller.
#pragma once

#include <cstdint>
#include <string>

struct RenderJob {
  int width = 0;
  int height = 0;
  int fps = 0;
  int64_t trackUs = 0;  // one pass of the music
  int64_t frames = 0;
};

enum class WorkerWait {
  kDone,
  kInterrupted,  // a signal handler ran while we waited: the capture's are for stopping
  kFailed,       // see renderFailure()
};

// Cores this process may run on: how many workers a capture starts unless told.
int coresAvailable();

// Forks `count` workers, fewer when there are fewer frames: the first alone
// until its GL surface and scene are set up, so that a data or GL problem is
// told once, then the others. Call before starting any thread or child
// process that the workers must not share.
WorkerWait startRenderWorkers(const RenderJob& job, int count);

// Waits for frame `frame`, the one after the last taken, and points `rgb` at
// it: top row first, R G B, valid until releaseFrame(frame).
WorkerWait waitForFrame(int64_t frame, const uint8_t*& rgb);

// Lets the worker that drew `frame` draw into its memory again.
void releaseFrame(int64_t frame);

// After the last frame: waits for every worker to exit; kFailed when one did
// not end cleanly.
WorkerWait finishRenderWorkers();

// Kills the workers still running and waits for them. Safe to call again.
void stopRenderWorkers();

// What went wrong, for the capture's one line; empty when the worker has
// already printed its own (a data or GL set-up problem).
std::string renderFailure();
