// Timing side of the sound layer: how the playback position is told between
// the audio thread and the thread that asks for it. The audio thread stamps
// each buffer it hands to the device (where the buffer lies in the track and
// when it was handed over); the asking thread adds the time passed since, up
// to the end of that buffer, so the position moves smoothly between buffers.
// Pure logic over a monotonic microsecond clock; no device, no decoder.
#pragma once

#include <atomic>
#include <cstdint>

// What the audio thread knows about the last buffer it handed to the device.
// Passes are numbered on for the whole life of a stream, restarts included.
struct BufferStamp {
  int64_t handedUs = 0;        // monotonic time the buffer was handed over
  int64_t startUs = 0;         // track position of its first frame, within startPass
  int64_t lengthUs = 0;        // playing time of the track frames it carries
  int64_t wrapUs = -1;         // offset into the buffer where the next pass begins, or -1
  uint64_t startPass = 0;      // pass of its first frame
  uint64_t passAfterWrap = 0;  // pass that begins at wrapUs
};

struct PassPosition {
  uint64_t pass;
  int64_t us;  // within the pass
};

// Microseconds on a monotonic clock.
int64_t monotonicMicros();

// Position at time `nowUs`: the stamp's start plus the time passed since it
// was handed over, held between the start and the end of the buffer.
PassPosition positionAt(const BufferStamp& stamp, int64_t nowUs);

// Hands a stamp from the one thread that writes it (the audio thread, or the
// starting thread while the audio thread is locked out) to readers on another
// thread, without locks: a sequence counter tells a reader to read again when
// a write overlapped its read.
class StampExchange {
 public:
  void publish(const BufferStamp& stamp);
  BufferStamp read() const;

 private:
  std::atomic<uint32_t> sequence_{0};  // odd while a write is under way
  std::atomic<int64_t> handedUs_{0};
  std::atomic<int64_t> startUs_{0};
  std::atomic<int64_t> lengthUs_{0};
  std::atomic<int64_t> wrapUs_{-1};
  std::atomic<uint64_t> startPass_{0};
  std::atomic<uint64_t> passAfterWrap_{0};
};

// Keeps the reported position from going backwards within a pass, which a
// buffer handed over early could otherwise cause; a later pass always passes.
class ForwardPosition {
 public:
  void reset(uint64_t pass) { last_ = {pass, 0}; }
  int64_t admit(PassPosition position);

 private:
  PassPosition last_{0, 0};
};

// Position of playback on the monotonic clock alone, `elapsedUs` after its
// start, for a track of `trackUs`; `loopCount` -1 repeats without end, n >= 0
// plays the track n + 1 times and then rests at its end.
int64_t silentPositionUs(int64_t elapsedUs, int64_t trackUs, int loopCount);
