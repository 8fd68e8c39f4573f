// platform/sound/stream_decoder.cpp -- vorbisfile reading, folding to stereo,
// linear resampling, the seamless loop, and the look at how the file ends.
#include "platform/sound/stream_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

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

// An Ogg page is at most 65307 bytes, so a file's last whole page starts
// within twice that of its end, whatever was cut after it.
constexpr long kTailBytes = 2 * 65307;

// Whether the file starts as Ogg Vorbis does: the first page's first packet
// is the Vorbis identification header. A file too short to hold it counts
// when it starts as an Ogg page.
bool startsAsOggVorbis(const char* path) {
  char head[35] = {};
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got < 4 || std::memcmp(head, "OggS", 4) != 0) {
    return false;
  }
  return got < sizeof head || std::memcmp(head + 28, "\x01vorbis", 7) == 0;
}

// Whether the last whole page of the file ends its stream, as the last page
// of an Ogg stream written out in full does. Pages are found by their
// checksums, so a page cut off at the end is not taken for one.
bool endsOnTheLastPage(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return true;  // cannot tell: taken as whole
  }
  std::vector<char> tail;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    const long from = std::max(0L, size - kTailBytes);
    if (size > 0 && std::fseek(file, from, SEEK_SET) == 0) {
      tail.resize(static_cast<size_t>(size - from));
      tail.resize(std::fread(tail.data(), 1, tail.size(), file));
    }
  }
  std::fclose(file);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(tail.size()));
  std::copy(tail.begin(), tail.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(tail.size()));
  bool ends = false;
  ogg_page page;
  for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
    if (step > 0) {
      ends = ogg_page_eos(&page) != 0;
    }
  }
  ogg_sync_clear(&sync);
  return ends;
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
  refusal_ = StreamRefusal::kNone;
  if (path == nullptr) {
    return false;
  }
  if (ov_fopen(path, &file_) != 0) {
    // vorbisfile calls headers cut short "not Vorbis" too.
    refusal_ = startsAsOggVorbis(path) ? StreamRefusal::kNoSound : StreamRefusal::kNotOggVorbis;
    return false;
  }
  opened_ = true;
  const vorbis_info* info = ov_info(&file_, -1);
  sourceRate_ = info != nullptr ? static_cast<int>(info->rate) : 0;
  trackFrames_ = std::max<int64_t>(ov_pcm_total(&file_, -1), 0);
  cutShort_ = !endsOnTheLastPage(path);
  if (cutShort_ && trackFrames_ == 0) {
    refusal_ = StreamRefusal::kNoSound;
    return false;
  }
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
  lastPass_ = loopCount < 0 ? UINT64_MAX : readPass_ + static_cast<uint64_t>(loopCount);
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
    if (bytes < 0) {
      damaged_.store(true, std::memory_order_relaxed);
    }
    if (bytes != OV_HOLE && !beginNextPass()) {
      return false;
    }
  }
}

void StreamDecoder::skipTo(uint64_t pass, int64_t positionUs) {
  if (ended_ || sourceRate_ <= 0 || pass < current_.pass) {
    return;
  }
  int64_t frame = std::max<int64_t>(positionUs, 0) * sourceRate_ / kMicrosPerSecond;
  if (frame >= trackFrames_) {
    ++pass;
    frame = 0;
  }
  if (pass == current_.pass && frame <= current_.index) {
    return;
  }
  if (pass > lastPass_) {
    // Past the last pass: the position rests at the end of the track.
    current_ = {{0, 0}, trackFrames_, lastPass_};
    hasNext_ = false;
    phase_ = 0;
    ended_ = true;
    return;
  }
  loopsLeft_ = lastPass_ == UINT64_MAX ? -1 : static_cast<int>(lastPass_ - pass);
  readPass_ = pass;
  nextIndex_ = frame;
  passFrames_ = frame;
  packetFrames_ = 0;
  packetCursor_ = 0;
  phase_ = 0;
  // A place the file does not reach (it decodes shorter than its length)
  // ends that pass.
  sourceEnded_ = ov_pcm_seek(&file_, frame) != 0 && !beginNextPass();
  if (!readFrame(current_)) {
    current_ = {{0, 0}, trackFrames_, readPass_};
    hasNext_ = false;
    ended_ = true;
    return;
  }
  hasNext_ = readFrame(next_);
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
