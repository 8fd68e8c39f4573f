// Decoding ahead of a callback device: a thread of our own renders the stream
// on the output into a ring of device-sized blocks, each with where it lies in
// the track, so that the device's callback only copies one out. Knows nothing
// of SDL: the output starts it, hands it the decoder to play and takes blocks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

class DecodeAhead {
 public:
  DecodeAhead() = default;
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;
  ~DecodeAhead() { stop(); }

  // Starts the thread, which keeps `blockCount` blocks of `blockFrames`
  // frames rendered ahead once it has a decoder.
  void start(int blockFrames, int blockCount);
  void stop();

  // The decoder the thread renders from from now on, or null for none; what
  // was rendered ahead is dropped. While it is null, nothing else touches the
  // decoder. The caller keeps the consumer out meanwhile.
  void play(StreamDecoder* decoder);

  // The consumer's side, one caller at a time: fills `out` with the next
  // block and tells where it lies. When the thread has fallen behind, the
  // block is rendered here, so the sound goes on unbroken either way.
  RenderedSpan take(StereoFrame* out);

  // Moves playback on to `position` (the device stalled and the position went
  // on without it), drops what was rendered ahead and renders the block that
  // starts there into `out`.
  RenderedSpan takeFrom(PassPosition position, StereoFrame* out);

  int blockFrames() const { return blockFrames_; }
  // Blocks the consumer had to render itself since start: the ring ran dry.
  uint64_t blocksRenderedInPlace() const { return inPlace_.load(std::memory_order_relaxed); }

 private:
  void run();
  bool renderOneAhead();  // false when the ring is full or there is no decoder
  bool popInto(StereoFrame* out, RenderedSpan& span);
  RenderedSpan renderInPlace(StereoFrame* out);
  std::unique_lock<std::mutex> holdDecoder();
  void drop() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

  int blockFrames_ = 0;
  int blockCount_ = 0;
  std::vector<StereoFrame> frames_;  // blockCount_ blocks, one after another
  std::vector<RenderedSpan> spans_;  // of each block

  // Blocks rendered and taken since start; the block numbered n lies at
  // n % blockCount_. written_ moves only with `decoderLock_` held.
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};

  std::mutex decoderLock_;  // held while anyone renders, or while the decoder changes
  std::condition_variable wake_;
  std::atomic<int> wanted_{0};  // others waiting for the decoder: the thread lets them in
  StreamDecoder* decoder_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
  std::atomic<uint64_t> inPlace_{0};
};
