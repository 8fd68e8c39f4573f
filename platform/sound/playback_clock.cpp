// platform/sound/playback_clock.cpp -- interpolated playback position and the
// lock-free hand-over of buffer stamps.
#include "platform/sound/playback_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

int64_t monotonicMicros() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

PassPosition positionAt(const BufferStamp& stamp, int64_t nowUs) {
  const int64_t elapsed = std::clamp<int64_t>(nowUs - stamp.handedUs, 0, stamp.lengthUs);
  if (stamp.wrapUs >= 0 && elapsed >= stamp.wrapUs) {
    return {stamp.passAfterWrap, elapsed - stamp.wrapUs};
  }
  return {stamp.startPass, stamp.startUs + elapsed};
}

// Each field store is a release and each field load an acquire: a reader that
// sees any field of a newer stamp also sees the odd sequence that announced
// it, so its second look at the sequence tells it to read again.
void StampExchange::publish(const BufferStamp& stamp) {
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  handedUs_.store(stamp.handedUs, std::memory_order_release);
  startUs_.store(stamp.startUs, std::memory_order_release);
  lengthUs_.store(stamp.lengthUs, std::memory_order_release);
  wrapUs_.store(stamp.wrapUs, std::memory_order_release);
  startPass_.store(stamp.startPass, std::memory_order_release);
  passAfterWrap_.store(stamp.passAfterWrap, std::memory_order_release);
  sequence_.store(sequence + 2, std::memory_order_release);
}

BufferStamp StampExchange::read() const {
  for (;;) {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    BufferStamp stamp;
    stamp.handedUs = handedUs_.load(std::memory_order_acquire);
    stamp.startUs = startUs_.load(std::memory_order_acquire);
    stamp.lengthUs = lengthUs_.load(std::memory_order_acquire);
    stamp.wrapUs = wrapUs_.load(std::memory_order_acquire);
    stamp.startPass = startPass_.load(std::memory_order_acquire);
    stamp.passAfterWrap = passAfterWrap_.load(std::memory_order_acquire);
    if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
      return stamp;
    }
    // The writer holds the sequence odd for a few stores only, unless it was
    // preempted right there: let it run.
    std::this_thread::yield();
  }
}

int64_t ForwardPosition::admit(PassPosition position) {
  if (position.pass > last_.pass || (position.pass == last_.pass && position.us > last_.us)) {
    last_ = position;
  }
  return last_.us;
}

int64_t silentPositionUs(int64_t elapsedUs, int64_t trackUs, int loopCount) {
  if (trackUs <= 0 || elapsedUs <= 0) {
    return 0;
  }
  if (loopCount >= 0 && elapsedUs / trackUs > loopCount) {
    return trackUs;
  }
  return elapsedUs % trackUs;
}
