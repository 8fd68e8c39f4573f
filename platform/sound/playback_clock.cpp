// platform/sound/playback_clock.cpp -- interpolated playback position, the
// lock-free hand-over of buffer stamps and the position carried over a stall.
#include "platform/sound/playback_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Steady-clock microseconds never go back, so the difference of two readings is never negative.
int64_t monotonicMicros() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

PlaybackClock playbackClock = monotonicMicros;

PassPosition positionAt(const BufferStamp& stamp, int64_t nowUs) {
  // Clamping holds the position at the buffer's start before it is heard and at its end
  // afterwards; for example, handedUs 1000, lengthUs 20000 and nowUs 30000 give elapsed 20000.
  const int64_t elapsed = std::clamp<int64_t>(nowUs - stamp.handedUs, 0, stamp.lengthUs);
  // Past the wrap offset the next pass counts from the track start: wrapUs 5000 and elapsed 8000
  // give passAfterWrap at 3000 us.
  if (stamp.wrapUs >= 0 && elapsed >= stamp.wrapUs) {
    return {stamp.passAfterWrap, elapsed - stamp.wrapUs};
  }
  return {stamp.startPass, stamp.startUs + elapsed};
}

const BufferStamp& stampHeardAt(const StampPair& stamps, int64_t nowUs) {
  // The latest buffer waits behind the earlier one until its handedUs arrives, so before then the
  // earlier stamp is the one heard.
  return nowUs >= stamps.latest.handedUs ? stamps.latest : stamps.earlier;
}

void StampExchange::Fields::store(const BufferStamp& stamp) {
  handedUs.store(stamp.handedUs, std::memory_order_release);
  startUs.store(stamp.startUs, std::memory_order_release);
  lengthUs.store(stamp.lengthUs, std::memory_order_release);
  wrapUs.store(stamp.wrapUs, std::memory_order_release);
  startPass.store(stamp.startPass, std::memory_order_release);
  passAfterWrap.store(stamp.passAfterWrap, std::memory_order_release);
  opening.store(stamp.opening, std::memory_order_release);
}

BufferStamp StampExchange::Fields::load() const {
  BufferStamp stamp;
  stamp.handedUs = handedUs.load(std::memory_order_acquire);
  stamp.startUs = startUs.load(std::memory_order_acquire);
  stamp.lengthUs = lengthUs.load(std::memory_order_acquire);
  stamp.wrapUs = wrapUs.load(std::memory_order_acquire);
  stamp.startPass = startPass.load(std::memory_order_acquire);
  stamp.passAfterWrap = passAfterWrap.load(std::memory_order_acquire);
  stamp.opening = opening.load(std::memory_order_acquire);
  return stamp;
}

// The stamp being replaced is read back from latest_ and written as earlier_, so the pair stays
// two consecutive stamps.
void StampExchange::publish(const BufferStamp& stamp) {
  write(latest_.load(), stamp);
}

void StampExchange::reset(const BufferStamp& stamp) {
  write(stamp, stamp);
}

// Each field store is a release and each field load an acquire: a reader that
// sees any field of a newer stamp also sees the odd sequence that announced
// it, so its second look at the sequence tells it to read again.
void StampExchange::write(const BufferStamp& earlier, const BufferStamp& latest) {
  // A relaxed load is enough because only one thread writes; the sequence goes 4 to 5 for the
  // stores and 6 after them.
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  earlier_.store(earlier);
  latest_.store(latest);
  sequence_.store(sequence + 2, std::memory_order_release);
}

StampPair StampExchange::read() const {
  for (;;) {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    const StampPair stamps{earlier_.load(), latest_.load()};
    // An odd value means a write was under way, and a changed value means one overlapped the copy;
    // either way the pair may mix two stamps.
    if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
      return stamps;
    }
    // The writer holds the sequence odd for a few stores only, unless it was
    // preempted right there: let it run.
    std::this_thread::yield();
  }
}

bool stalledAt(const BufferStamp& latest, int64_t nowUs) {
  // For example, handedUs 0, lengthUs 10000 and nowUs 1020000 lie 1010000 past the end, which
  // exceeds kStallUs, so the device counts as stalled.
  return nowUs - (latest.handedUs + latest.lengthUs) > (latest.opening ? kStartStallUs : kStallUs);
}

int64_t DeviceTimeline::place(int64_t callbackUs, int64_t bufferUs, int64_t queuedUs) {
  const int64_t afterQueueUs = callbackUs + queuedUs;
  // The timeline starts again when the callback is later than the planned start, or when its queue
  // would play out before that start.
  if (!started_ || callbackUs > nextUs_ || afterQueueUs < nextUs_) {
    nextUs_ = afterQueueUs;
    started_ = true;
  }
  const int64_t heardUs = nextUs_;
  nextUs_ += bufferUs;
  return heardUs;
}

PassPosition carriedPosition(const BufferStamp& latest, int64_t nowUs, const PassPlan& plan) {
  const int64_t endUs = latest.handedUs + latest.lengthUs;
  PassPosition position = positionAt(latest, endUs);
  // Without a track length, or before the buffer's end, the position stays at the buffer's end.
  if (plan.trackUs <= 0 || nowUs <= endUs) {
    return position;
  }
  const int64_t us = position.us + (nowUs - endUs);
  // With position.us 8000, nowUs - endUs 15000 and trackUs 10000, us is 23000, passesOn is 2, and
  // the result is two passes on at 3000.
  const uint64_t passesOn = static_cast<uint64_t>(us / plan.trackUs);
  // Comparing against the passes left keeps the unsigned sum from overflowing; going past lastPass
  // rests at the end of the track.
  if (position.pass > plan.lastPass || passesOn > plan.lastPass - position.pass) {
    return {plan.lastPass, plan.trackUs};
  }
  return {position.pass + passesOn, us % plan.trackUs};
}

int64_t ForwardPosition::admit(PassPosition position) {
  // Only a later pass, or a later time within the same pass, replaces last_; anything else returns
  // the previous time again.
  if (position.pass > last_.pass || (position.pass == last_.pass && position.us > last_.us)) {
    last_ = position;
  }
  return last_.us;
}

int64_t silentPositionUs(int64_t elapsedUs, int64_t trackUs, int loopCount) {
  if (trackUs <= 0 || elapsedUs <= 0) {
    return 0;
  }
  // With loopCount 1 and trackUs 10 s, 25 s elapsed gives 2 finished plays, which is more than 1,
  // so the position rests at the track end.
  if (loopCount >= 0 && elapsedUs / trackUs > loopCount) {
    return trackUs;
  }
  return elapsedUs % trackUs;
}
