// platform/sound/decode_ahead.cpp -- the rendering thread, the ring it fills
// and the consumer's side of it.
#include "platform/sound/decode_ahead.h"

#include <algorithm>
#include <chrono>

#include "platform/audio_tuning.h"

namespace {

// How often the thread looks for room in a full ring: far shorter than a block.
constexpr auto kPoll = std::chrono::milliseconds(5);

}  // namespace

void DecodeAhead::start(int blockFrames, int blockCount) {
  stop();
  blockFrames_ = blockFrames;
  blockCount_ = blockCount;
  frames_.assign(static_cast<size_t>(blockFrames) * blockCount, StereoFrame{0, 0});
  spans_.assign(blockCount, RenderedSpan{});
  written_.store(0);
  read_.store(0);
  decoder_ = nullptr;
  stopping_ = false;
  thread_ = std::thread(&DecodeAhead::run, this);
}

void DecodeAhead::stop() {
  if (!thread_.joinable()) {
    return;
  }
  {
    std::unique_lock<std::mutex> lock = holdDecoder();
    stopping_ = true;
    decoder_ = nullptr;
  }
  wake_.notify_all();
  thread_.join();
}

void DecodeAhead::play(StreamDecoder* decoder) {
  std::unique_lock<std::mutex> lock = holdDecoder();
  decoder_ = decoder;
  drop();
}

RenderedSpan DecodeAhead::take(StereoFrame* out) {
  RenderedSpan span;
  if (popInto(out, span)) {
    return span;
  }
  std::unique_lock<std::mutex> lock = holdDecoder();
  // The thread may have finished a block while we waited for it.
  if (popInto(out, span)) {
    return span;
  }
  inPlace_.fetch_add(1, std::memory_order_relaxed);
  return renderInPlace(out);
}

RenderedSpan DecodeAhead::takeFrom(PassPosition position, StereoFrame* out) {
  std::unique_lock<std::mutex> lock = holdDecoder();
  drop();
  if (decoder_ != nullptr) {
    decoder_->skipTo(position.pass, position.us);
  }
  return renderInPlace(out);
}

void DecodeAhead::run() {
  raiseFeedingThreadPriority();
  std::unique_lock<std::mutex> lock(decoderLock_);
  while (!stopping_) {
    if (wanted_.load(std::memory_order_acquire) == 0 && renderOneAhead()) {
      continue;
    }
    wake_.wait_for(lock, kPoll);
  }
}

bool DecodeAhead::renderOneAhead() {
  const uint64_t written = written_.load(std::memory_order_relaxed);
  if (decoder_ == nullptr ||
      written - read_.load(std::memory_order_acquire) >= uint64_t(blockCount_)) {
    return false;
  }
  const size_t block = written % blockCount_;
  spans_[block] = decoder_->render(&frames_[block * blockFrames_], blockFrames_);
  written_.store(written + 1, std::memory_order_release);
  return true;
}

bool DecodeAhead::popInto(StereoFrame* out, RenderedSpan& span) {
  const uint64_t read = read_.load(std::memory_order_relaxed);
  if (read == written_.load(std::memory_order_acquire)) {
    return false;
  }
  const size_t block = read % blockCount_;
  std::copy_n(&frames_[block * blockFrames_], blockFrames_, out);
  span = spans_[block];
  read_.store(read + 1, std::memory_order_release);
  return true;
}

// With the decoder held.
RenderedSpan DecodeAhead::renderInPlace(StereoFrame* out) {
  if (decoder_ == nullptr) {
    std::fill_n(out, blockFrames_, StereoFrame{0, 0});
    return RenderedSpan{0, 0, 0, -1, 0};
  }
  return decoder_->render(out, blockFrames_);
}

// The thread renders a block at a time and steps aside between blocks for
// anyone who asked here.
std::unique_lock<std::mutex> DecodeAhead::holdDecoder() {
  wanted_.fetch_add(1, std::memory_order_acq_rel);
  std::unique_lock<std::mutex> lock(decoderLock_);
  wanted_.fetch_sub(1, std::memory_order_acq_rel);
  return lock;
}
