// Decoding side of the sound layer: reads an Ogg Vorbis file a packet at a
// time and renders it as stereo 16-bit frames at the output rate, starting
// over at the end of the track for as many passes as asked, and tells where in
// the track each rendered buffer lies, and whether the file is cut short or
// damaged. Knows nothing of devices or threads: whoever renders owns the
// decoder for that time.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>

struct StereoFrame {
  int16_t left;
  int16_t right;
};

// Where one rendered buffer lies in the track. Passes are numbered on from
// pass to pass and from one restart to the next, so a higher number is always
// later playback.
struct RenderedSpan {
  int64_t startUs;         // track position of the buffer's first frame, within startPass
  uint64_t startPass;      // pass of the buffer's first frame
  int playedFrames;        // frames carrying the track; after them the buffer is silent
  int wrapFrame;           // frame that starts the last new pass begun in the buffer, or -1
  uint64_t passAfterWrap;  // pass that begins at wrapFrame (startPass without a wrap)
};

// Why open refused a file that reads.
enum class StreamRefusal {
  kNone,
  kNotOggVorbis,
  kNoSound,  // Ogg Vorbis, but cut short or damaged before its first sound
};

class StreamDecoder {
 public:
  StreamDecoder() = default;
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;
  ~StreamDecoder();

  // False when the file is missing, unreadable, not Ogg Vorbis, or ends
  // before its first sound; refusal() tells which of the last two.
  bool open(const char* path);

  // Rewinds to the first frame and begins a new pass. `loopCount` -1 repeats
  // without end, n >= 0 plays the track n + 1 times.
  void restart(int loopCount, int outputRate);

  // Fills `out` with `count` frames, silence once the last pass has ended.
  RenderedSpan render(StereoFrame* out, int count);

  // Moves rendering on to `positionUs` into pass `pass`, as if the passes in
  // between had been rendered; playback past its last pass rests at the end
  // of the track. Never moves back.
  void skipTo(uint64_t pass, int64_t positionUs);

  int64_t trackFrames() const { return trackFrames_; }  // per pass, at the file's own rate
  int sourceRate() const { return sourceRate_; }        // Hz
  uint64_t pass() const { return current_.pass; }
  uint64_t lastPass() const { return lastPass_; }  // of this playback; UINT64_MAX without end

  StreamRefusal refusal() const { return refusal_; }
  // The file stops before the page that ends its stream, as a copy cut
  // short does: the track is what there is up to the cut.
  bool cutShort() const { return cutShort_; }
  // Reading met data it could not decode and went on without it. Set while
  // rendering, read from any thread.
  bool damaged() const { return damaged_.load(std::memory_order_relaxed); }

 private:
  // One decoded frame and where it sits in the track.
  struct SourceFrame {
    StereoFrame frame;
    int64_t index;  // frame number within its pass
    uint64_t pass;
  };

  bool readFrame(SourceFrame& out);
  bool decodePacket();
  bool beginNextPass();
  void advance();
  int64_t positionUs() const;

  static constexpr int kPacketSamples = 4096;  // interleaved 16-bit samples per ov_read
  static constexpr uint64_t kPhaseOne = uint64_t{1} << 32;

  OggVorbis_File file_{};
  bool opened_ = false;
  int sourceRate_ = 0;
  int64_t trackFrames_ = 0;
  StreamRefusal refusal_ = StreamRefusal::kNone;
  bool cutShort_ = false;
  std::atomic<bool> damaged_{false};

  // Decoded samples not yet turned into frames.
  int16_t packet_[kPacketSamples] = {};
  int packetChannels_ = 0;
  int packetFrames_ = 0;
  int packetCursor_ = 0;

  // Where reading stands in the file.
  int64_t nextIndex_ = 0;    // index of the next frame read within its pass
  uint64_t readPass_ = 0;    // pass being read
  int64_t passFrames_ = 0;   // frames read in the current pass
  int loopsLeft_ = 0;        // passes still to begin after this one; -1 without end
  uint64_t lastPass_ = 0;    // the pass that ends playback; UINT64_MAX without end
  bool sourceEnded_ = true;  // the file has no frame left to read

  // Linear resampler: output frames lie between `current_` and `next_`, at
  // `phase_` (32.32 fixed point) of the way; `step_` source frames per output frame.
  SourceFrame current_{};
  SourceFrame next_{};
  bool hasNext_ = false;  // false after the last frame: `current_` is held
  uint64_t phase_ = 0;
  uint64_t step_ = kPhaseOne;
  bool ended_ = true;  // the last pass has been rendered in full
};
