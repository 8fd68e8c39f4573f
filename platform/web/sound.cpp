// platform/web/sound.cpp -- the FSOUND_* calls in the browser: the stream
// decoded by the desktop's decoder and played through the browser SDL's
// audio (Web Audio, fed from timers on the main thread). That audio queues
// several buffers ahead of what is heard, so each buffer is stamped with the
// time it is scheduled to start playing, and the position is read from the
// stamp of the buffer playing now: the position of the samples being heard.
// With no audio device the music plays silently on the monotonic clock, as
// on the desktop.
#include "platform/sound.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <memory>

#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

struct FSOUND_STREAM {
  StreamDecoder decoder;
  unsigned int mode = 0;
  int loopCount = -1;  // -1 without end
  bool playing = false;
  bool onDevice = false;      // heard through the device, else timed by the monotonic clock alone
  int silentLoopCount = 0;    // loop count of silent playback
  int64_t silentStartUs = 0;  // monotonic start of silent playback
  ForwardPosition reported;
};

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDefaultRate = 44100;     // Hz
constexpr Uint16 kDeviceFrames = 1024;  // frames per buffer, ~23 ms at 44100 Hz
constexpr int64_t kMicrosPerSecond = 1000000;
// More buffers than the browser SDL ever has queued (five), so the one
// playing now is always among the stamps.
constexpr int kStampCount = 16;

bool deviceOpen = false;
int deviceRate = kDefaultRate;
FSOUND_STREAM* deviceStream = nullptr;  // the stream the callback renders

// Stamps of the buffers handed over, oldest first, each with the monotonic
// time its playing starts; all of the stream now on the device.
BufferStamp stamps[kStampCount];
int stampCount = 0;

int64_t framesToUs(int64_t frames, int rate) {
  return frames * kMicrosPerSecond / rate;
}

// When the buffer being filled now will start to play, in microseconds from
// now: the browser SDL starts it after those already queued, and never
// sooner than its buffering delay.
int64_t playStartFromNowUs() {
  const double seconds = EM_ASM_DOUBLE({
    if (!SDL.audio || !SDL.audioContext)
      return 0;
    var now = SDL.audioContext.currentTime;
    return Math.max(now + SDL.audio.bufferingDelay, SDL.audio.nextPlayTime) - now;
  });
  return static_cast<int64_t>(seconds * kMicrosPerSecond);
}

void addStamp(const BufferStamp& stamp) {
  if (stampCount == kStampCount) {
    std::memmove(stamps, stamps + 1, sizeof(BufferStamp) * (kStampCount - 1));
    --stampCount;
  }
  stamps[stampCount++] = stamp;
}

// The stamp of the buffer playing at `nowUs`: the newest that has started.
const BufferStamp& stampAt(int64_t nowUs) {
  int k = stampCount - 1;
  while (k > 0 && stamps[k].handedUs > nowUs) {
    --k;
  }
  return stamps[k];
}

void fillDeviceBuffer(void*, Uint8* bytes, int length) {
  if (deviceStream == nullptr) {
    std::memset(bytes, 0, length);
    return;
  }
  const int frames = length / static_cast<int>(sizeof(StereoFrame));
  const RenderedSpan span =
      deviceStream->decoder.render(reinterpret_cast<StereoFrame*>(bytes), frames);
  BufferStamp stamp;
  stamp.handedUs = monotonicMicros() + playStartFromNowUs();
  stamp.startUs = span.startUs;
  stamp.lengthUs = framesToUs(span.playedFrames, deviceRate);
  stamp.wrapUs = span.wrapFrame < 0 ? -1 : framesToUs(span.wrapFrame, deviceRate);
  stamp.startPass = span.startPass;
  stamp.passAfterWrap = span.passAfterWrap;
  addStamp(stamp);
}

void startOnDevice(FSOUND_STREAM& stream, int loopCount) {
  stream.decoder.restart(loopCount, deviceRate);
  // Until its first buffer plays, the position stays at the start.
  BufferStamp start;
  start.handedUs = monotonicMicros();
  start.startPass = start.passAfterWrap = stream.decoder.pass();
  stampCount = 0;
  addStamp(start);
  stream.reported.reset(start.startPass);
  stream.onDevice = true;
  deviceStream = &stream;
  SDL_PauseAudio(0);
}

}  // namespace

float FSOUND_GetVersion() {
  return kVersion;
}

bool FSOUND_Init(int mixRate, int, unsigned int) {
  deviceRate = mixRate > 0 ? mixRate : kDefaultRate;
  if (deviceOpen) {
    return true;  // a page keeps one audio context for its whole life
  }
  SDL_AudioSpec wanted{};
  wanted.freq = deviceRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = fillDeviceBuffer;
  deviceOpen = SDL_OpenAudio(&wanted, nullptr) == 0;
  return deviceOpen;
}

FSOUND_STREAM* FSOUND_Stream_Open(const char* path, unsigned int mode, int, int) {
  auto stream = std::make_unique<FSOUND_STREAM>();
  if (!stream->decoder.open(path)) {
    return nullptr;
  }
  stream->mode = mode;
  return stream.release();
}

bool FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode) {
  if (stream == nullptr) {
    return false;
  }
  stream->mode = mode;
  return true;
}

bool FSOUND_Stream_SetLoopCount(FSOUND_STREAM* stream, int count) {
  if (stream == nullptr) {
    return false;
  }
  stream->loopCount = count < 0 ? -1 : count;
  return true;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  if (stream == nullptr) {
    return -1;
  }
  FSOUND_Stream_Stop(stream);
  const int loopCount = (stream->mode & FSOUND_LOOP_NORMAL) != 0 ? stream->loopCount : 0;
  if (deviceOpen) {
    startOnDevice(*stream, loopCount);
  } else {
    stream->onDevice = false;
    stream->silentLoopCount = loopCount;
    stream->silentStartUs = monotonicMicros();
  }
  stream->playing = true;
  return channel >= 0 ? channel : 0;
}

int32_t FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  if (stream == nullptr || !stream->playing) {
    return 0;
  }
  const int64_t nowUs = monotonicMicros();
  int64_t positionUs;
  if (stream->onDevice) {
    positionUs = stream->reported.admit(positionAt(stampAt(nowUs), nowUs));
  } else {
    const int64_t trackUs = framesToUs(stream->decoder.trackFrames(), stream->decoder.sourceRate());
    positionUs = silentPositionUs(nowUs - stream->silentStartUs, trackUs, stream->silentLoopCount);
  }
  return static_cast<int32_t>(positionUs / 1000);
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  if (stream == nullptr) {
    return false;
  }
  // The device keeps running on silence: pausing the browser SDL's audio
  // drops what it renders, and a page keeps its one audio context.
  if (deviceStream == stream) {
    deviceStream = nullptr;
  }
  stream->playing = false;
  return true;
}
