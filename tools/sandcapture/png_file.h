// Writes the capture's pictures as PNG files, tuned for speed over size, on a
// thread of their own so that encoding one frame overlaps rendering the next.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// `rgb` holds width * height pixels, top row first, three bytes each (R, G, B).
// The file is on the disk when this returns true. False when it cannot be
// written, with why in `problem` ("No space left on device"); libpng itself
// prints nothing.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& problem);

class PngWriter {
 public:
  PngWriter(int width, int height);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Hands `rgb` over to be written to `path` and gives back a buffer of the
  // same size to fill next. Waits while the writer is a few frames behind.
  // False once a write has failed: see failure().
  bool write(const std::string& path, std::vector<uint8_t>& rgb);

  // Waits until every picture handed over is written; false when one failed.
  bool finish();

  // The path that could not be written and why; empty while all went well.
  std::string failure() const;

 private:
  struct Job {
    std::string path;
    std::vector<uint8_t> rgb;
  };
  static constexpr size_t kMaxPending = 2;

  void run();

  const int width_;
  const int height_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> pending_;
  std::vector<std::vector<uint8_t>> spare_;
  bool busy_ = false;      // the thread is encoding a job taken off pending_
  bool stopping_ = false;  // no more jobs will come
  std::string failure_;
  std::thread thread_;
};
