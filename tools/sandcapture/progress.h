// The capture's progress on standard error: a bar redrawn in place on a
// terminal, one line per tenth of the frames otherwise (logs, pipes).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressReport {
 public:
  ProgressReport(std::FILE* out, int64_t totalFrames);

  // Call after each frame with the number of frames done so far.
  void frameDone(int64_t framesDone);

 private:
  using Clock = std::chrono::steady_clock;

  void drawBar(int64_t framesDone, double seconds);
  void printLine(int64_t framesDone, double seconds);

  std::FILE* out_;
  int64_t total_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  int tenthsReported_ = 0;
};
