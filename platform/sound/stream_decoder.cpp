// platform/sound/stream_decoder.cpp -- vorbisfile reading, folding to stereo,
// linear resampling and the seamless loop.
#include "platform/sound/stream_decoder.h"

#include <algorithm>

namespace {

constexpr int kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
constexpr int kBytesPerSample = 2;
constexpr int64_t kMicrosPerSecond = 1000000;

// Vorbis puts front-left first; front-right is channel 1 in stereo and quad
// and channel 2 in the layouts that put the centre second. Mono plays on both.
int rightChannel(int channels) {
  if (channels == 1) {
    return 0;
  }
  if (channels == 2 || channels == 4) {
    return 1;
  }
  return 2;
}

// `phase` is the 32-bit fraction of the way from a to b.
int16_t interpolate(int16_t a, int16_t b, uint64_t phase) {
  const int64_t delta = int64_t{b} - a;
  return static_cast<int16_t>(a + delta * static_cast<int64_t>(phase) / (int64_t{1} << 32));
}

}  // namespace

StreamDecoder::~StreamDecoder() {
  if (opened_) {
    ov_clear(&file_);
  }
}

bool StreamDecoder::open(const char* path) {
  if (path == nullptr || ov_fopen(path, &file_) != 0) {
    return false;
  }
  opened_ = true;
  const vorbis_info* info = ov_info(&file_, -1);
  sourceRate_ = info != nullptr ? static_cast<int>(info->rate) : 0;
  trackFrames_ = std::max<int64_t>(ov_pcm_total(&file_, -1), 0);
  return sourceRate_ > 0;
}

void StreamDecoder::restart(int loopCount, int outputRate) {
  ++readPass_;
  current_ = {{0, 0}, 0, readPass_};
  phase_ = 0;
  ended_ = true;
  if (!opened_ || sourceRate_ <= 0 || outputRate <= 0) {
    return;
  }
  step_ = std::max<uint64_t>((uint64_t{static_cast<uint32_t>(sourceRate_)} << 32) / outputRate, 1);
  loopsLeft_ = loopCount;
  packetFrames_ = 0;
  packetCursor_ = 0;
  nextIndex_ = 0;
  passFrames_ = 0;
  sourceEnded_ = ov_pcm_seek(&file_, 0) != 0;
  if (!readFrame(current_)) {
    return;
  }
  hasNext_ = readFrame(next_);
  ended_ = false;
}

RenderedSpan StreamDecoder::render(StereoFrame* out, int count) {
  RenderedSpan span{positionUs(), current_.pass, 0, -1, current_.pass};
  for (int i = 0; i < count; ++i) {
    if (ended_) {
      out[i] = {0, 0};
      continue;
    }
    if (current_.pass != span.passAfterWrap) {
      span.wrapFrame = i;
      span.passAfterWrap = current_.pass;
    }
    const StereoFrame& from = current_.frame;
    const StereoFrame& to = hasNext_ ? next_.frame : current_.frame;
    out[i] = {interpolate(from.left, to.left, phase_), interpolate(from.right, to.right, phase_)};
    span.playedFrames = i + 1;
    advance();
  }
  return span;
}

bool StreamDecoder::readFrame(SourceFrame& out) {
  while (packetCursor_ == packetFrames_) {
    if (sourceEnded_ || !decodePacket()) {
      sourceEnded_ = true;
      return false;
    }
  }
  const int16_t* samples = packet_ + packetCursor_ * packetChannels_;
  out = {{samples[0], samples[rightChannel(packetChannels_)]}, nextIndex_, readPass_};
  ++packetCursor_;
  ++nextIndex_;
  ++passFrames_;
  return true;
}

// Decodes the next packet into packet_, going on with the next pass at the
// end of the track. False when playback has no frames left.
bool StreamDecoder::decodePacket() {
  for (;;) {
    int link = 0;
    const long bytes = ov_read(&file_, reinterpret_cast<char*>(packet_), sizeof packet_, kBigEndian,
                               kBytesPerSample, 1, &link);
    const vorbis_info* info = bytes > 0 ? ov_info(&file_, link) : nullptr;
    if (info != nullptr && info->channels > 0) {
      packetChannels_ = info->channels;
      packetFrames_ = static_cast<int>(bytes / (kBytesPerSample * packetChannels_));
      packetCursor_ = 0;
      return true;
    }
    // A hole in the data is skipped; the end of the track or data that cannot
    // be decoded ends the pass.
    if (bytes != OV_HOLE && !beginNextPass()) {
      return false;
    }
  }
}

bool StreamDecoder::beginNextPass() {
  // A pass that gave no frame would start over for ever without playing.
  if (passFrames_ == 0 || loopsLeft_ == 0 || ov_pcm_seek(&file_, 0) != 0) {
    return false;
  }
  if (loopsLeft_ > 0) {
    --loopsLeft_;
  }
  ++readPass_;
  nextIndex_ = 0;
  passFrames_ = 0;
  return true;
}

void StreamDecoder::advance() {
  phase_ += step_;
  while (phase_ >= kPhaseOne) {
    phase_ -= kPhaseOne;
    if (!hasNext_) {
      // Past the last frame: the position rests at the end of the track.
      ++current_.index;
      phase_ = 0;
      ended_ = true;
      return;
    }
    current_ = next_;
    hasNext_ = readFrame(next_);
  }
}

int64_t StreamDecoder::positionUs() const {
  if (sourceRate_ <= 0) {
    return 0;
  }
  const int64_t fractionUs = static_cast<int64_t>((phase_ * kMicrosPerSecond) >> 32);
  return (current_.index * kMicrosPerSecond + fractionUs) / sourceRate_;
}
