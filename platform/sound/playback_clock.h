// Timing side of the sound layer: how the playback position is told between
// the audio thread and the thread that asks for it. The audio thread stamps
// each buffer it hands to the device (where the buffer lies in the track and
// when it starts to be heard); the asking thread adds the time passed since,
// up to the end of that buffer, so the position moves smoothly between
// buffers. When the device stops asking for buffers, the position is carried
// on in real time from the end of the last one. Pure logic over a monotonic
// microsecond clock; no device, no decoder.
#pragma once

#include <atomic>
#include <cstdint>

// What the audio thread knows about a buffer it handed to the device.
// Passes are numbered on for the whole life of a stream, restarts included.
struct BufferStamp {
  int64_t handedUs = 0;        // monotonic time the buffer starts to be heard
  int64_t startUs = 0;         // track position of its first frame, within startPass
  int64_t lengthUs = 0;        // playing time of the track frames it carries
  int64_t wrapUs = -1;         // offset into the buffer where the next pass begins, or -1
  uint64_t startPass = 0;      // pass of its first frame
  uint64_t passAfterWrap = 0;  // pass that begins at wrapUs
  bool opening = false;  // a playback's start or its first buffer: the device may be slow to start
};

struct PassPosition {
  uint64_t pass;
  int64_t us;  // within the pass
};

// Microseconds on a monotonic clock.
int64_t monotonicMicros();

// The clock the sound layer stamps and reads positions on: monotonicMicros,
// unless a test puts a clock of its own in its place while no output renders.
using PlaybackClock = int64_t (*)();
extern PlaybackClock playbackClock;

// Position at time `nowUs`: the stamp's start plus the time passed since it
// started to be heard, held between the start and the end of the buffer.
PassPosition positionAt(const BufferStamp& stamp, int64_t nowUs);

// The two newest stamps: the device may still be playing the earlier buffer
// while the latest waits behind it.
struct StampPair {
  BufferStamp earlier;
  BufferStamp latest;
};

// The stamp of the buffer heard at `nowUs`: the latest once it has started.
const BufferStamp& stampHeardAt(const StampPair& stamps, int64_t nowUs);

// Hands stamps from the one thread that writes them (the audio thread, or the
// starting thread while the audio thread is locked out) to readers on another
// thread, without locks: a sequence counter tells a reader to read again when
// a write overlapped its read.
class StampExchange {
 public:
  void publish(const BufferStamp& stamp);  // the latest becomes the earlier
  void reset(const BufferStamp& stamp);    // both become `stamp`
  StampPair read() const;

 private:
  struct Fields {
    std::atomic<int64_t> handedUs{0};
    std::atomic<int64_t> startUs{0};
    std::atomic<int64_t> lengthUs{0};
    std::atomic<int64_t> wrapUs{-1};
    std::atomic<uint64_t> startPass{0};
    std::atomic<uint64_t> passAfterWrap{0};
    std::atomic<bool> opening{false};

    void store(const BufferStamp& stamp);
    BufferStamp load() const;
  };

  void write(const BufferStamp& earlier, const BufferStamp& latest);

  std::atomic<uint32_t> sequence_{0};  // odd while a write is under way
  Fields earlier_;
  Fields latest_;
};

// How long the device may ask for nothing past the end of its latest buffer
// before the position goes on without it: well over what the device and the
// ring before it hold, so a callback that is late on a busy machine is never
// taken for one, and short enough that the sand is not long seen to stop.
constexpr int64_t kStallUs = 1000000;

// The same at the start of a playback: a device may take seconds to start
// playing (a sound server waking its sink, a wireless headset).
constexpr int64_t kStartStallUs = 3000000;

// True when the device has stopped asking for buffers: `nowUs` lies more
// than kStallUs (kStartStallUs for an opening stamp) past the end of the
// track frames of its latest buffer.
bool stalledAt(const BufferStamp& latest, int64_t nowUs);

// Places each buffer a callback device asks for on the monotonic clock, at the
// time it starts to be heard. The first one is heard once the device's queue
// (`queuedUs`) has played out after its callback; each next one right after
// the one before, as a device that plays without a break plays them. So a
// callback that comes late on a busy machine changes nothing: the device
// still had its buffer in time. A callback that comes after its buffer should
// have started means the device ran dry meanwhile; one that comes earlier
// than the queue allows means the device runs ahead of the monotonic clock.
// Either way the timeline starts again from that callback.
class DeviceTimeline {
 public:
  void restart() { started_ = false; }
  int64_t place(int64_t callbackUs, int64_t bufferUs, int64_t queuedUs);

 private:
  bool started_ = false;
  int64_t nextUs_ = 0;  // when the next buffer starts to be heard
};

// The passes a playback plays: each `trackUs` long, the last numbered
// `lastPass`, after which the position rests at the end of the track.
struct PassPlan {
  int64_t trackUs = 0;
  uint64_t lastPass = UINT64_MAX;  // playback without end
};

// Where playback stands at `nowUs` when it has gone on in real time from the
// end of `latest`'s track frames, as if the device had kept playing.
PassPosition carriedPosition(const BufferStamp& latest, int64_t nowUs, const PassPlan& plan);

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
