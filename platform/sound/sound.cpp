// platform/sound/sound.cpp -- the FSOUND_* calls over SDL audio: one output
// device whose callback decodes the stream on it, a monotonic clock in its
// place when no device opened, and the position query.
#include "platform/sound.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

struct FSOUND_STREAM {
  // Rendered by the audio callback while the stream is on the device; touched
  // elsewhere only with the callback locked out.
  StreamDecoder decoder;
  StampExchange stamps;  // written by whoever renders, read by the position query

  // The rest belongs to the thread that makes the calls.
  unsigned int mode = 0;
  int loopCount = -1;  // -1 without end
  bool playing = false;
  bool onDevice = false;      // heard through the device, else timed by the monotonic clock alone
  int silentLoopCount = 0;    // loop count of silent playback
  int64_t silentStartUs = 0;  // monotonic start of silent playback
  ForwardPosition reported;   // last position reported while on the device
};

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDefaultRate = 44100;     // Hz
constexpr Uint16 kDeviceFrames = 1024;  // frames per device buffer, ~23 ms at 44100 Hz
constexpr int64_t kMicrosPerSecond = 1000000;

bool deviceOpen = false;        // our callback's device is open
int deviceRate = kDefaultRate;  // Hz; set before the device opens, read by the callback

// The stream the callback plays; changed only with the callback locked out.
std::atomic<FSOUND_STREAM*> deviceStream{nullptr};

int64_t framesToUs(int64_t frames, int rate) {
  return frames * kMicrosPerSecond / rate;
}

BufferStamp stampOf(const RenderedSpan& span, int64_t handedUs) {
  BufferStamp stamp;
  stamp.handedUs = handedUs;
  stamp.startUs = span.startUs;
  stamp.lengthUs = framesToUs(span.playedFrames, deviceRate);
  stamp.wrapUs = span.wrapFrame < 0 ? -1 : framesToUs(span.wrapFrame, deviceRate);
  stamp.startPass = span.startPass;
  stamp.passAfterWrap = span.passAfterWrap;
  return stamp;
}

// SDL's audio thread asks here for each buffer, just before the device needs it.
void fillDeviceBuffer(void*, Uint8* bytes, int length) {
  const int64_t handedUs = monotonicMicros();
  FSOUND_STREAM* stream = deviceStream.load(std::memory_order_acquire);
  if (stream == nullptr) {
    std::memset(bytes, 0, length);
    return;
  }
  const int frames = length / static_cast<int>(sizeof(StereoFrame));
  const RenderedSpan span = stream->decoder.render(reinterpret_cast<StereoFrame*>(bytes), frames);
  stream->stamps.publish(stampOf(span, handedUs));
}

// False once SDL has closed the device behind our back, as SDL_Quit does.
bool deviceReady() {
  return deviceOpen && SDL_GetAudioStatus() != SDL_AUDIO_STOPPED;
}

void closeDevice() {
  if (deviceReady()) {
    SDL_CloseAudio();
  }
  deviceOpen = false;
  FSOUND_STREAM* stream = deviceStream.exchange(nullptr);
  if (stream != nullptr) {
    stream->playing = false;
  }
}

void startOnDevice(FSOUND_STREAM& stream, int loopCount) {
  SDL_LockAudio();
  FSOUND_STREAM* previous = deviceStream.load(std::memory_order_relaxed);
  stream.decoder.restart(loopCount, deviceRate);
  // Until the first buffer goes out the position stays at the start.
  BufferStamp stamp;
  stamp.handedUs = monotonicMicros();
  stamp.startPass = stamp.passAfterWrap = stream.decoder.pass();
  stream.stamps.publish(stamp);
  deviceStream.store(&stream, std::memory_order_release);
  SDL_UnlockAudio();
  SDL_PauseAudio(0);

  if (previous != nullptr && previous != &stream) {
    previous->playing = false;
  }
  stream.reported.reset(stamp.startPass);
  stream.onDevice = true;
}

void startSilent(FSOUND_STREAM& stream, int loopCount) {
  stream.onDevice = false;
  stream.silentLoopCount = loopCount;
  stream.silentStartUs = monotonicMicros();
}

int64_t silentTrackUs(const FSOUND_STREAM& stream) {
  return framesToUs(stream.decoder.trackFrames(), stream.decoder.sourceRate());
}

}  // namespace

float FSOUND_GetVersion() {
  return kVersion;
}

bool FSOUND_Init(int mixRate, int, unsigned int) {
  closeDevice();
  deviceRate = mixRate > 0 ? mixRate : kDefaultRate;
  const bool audioWasUp = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!audioWasUp && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = deviceRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = fillDeviceBuffer;
  // Without an `obtained` spec SDL converts to whatever the hardware takes.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    if (!audioWasUp) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return false;
  }
  deviceOpen = true;
  return true;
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
  if (deviceReady()) {
    startOnDevice(*stream, loopCount);
  } else {
    startSilent(*stream, loopCount);
  }
  stream->playing = true;
  return channel >= 0 ? channel : 0;
}

int32_t FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  if (stream == nullptr || !stream->playing) {
    return 0;
  }
  const int64_t nowUs = monotonicMicros();
  const int64_t positionUs =
      stream->onDevice ? stream->reported.admit(positionAt(stream->stamps.read(), nowUs))
                       : silentPositionUs(nowUs - stream->silentStartUs, silentTrackUs(*stream),
                                          stream->silentLoopCount);
  return static_cast<int32_t>(positionUs / 1000);
}

bool FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  if (stream == nullptr) {
    return false;
  }
  if (deviceStream.load(std::memory_order_relaxed) == stream) {
    if (deviceReady()) {
      SDL_PauseAudio(1);
      SDL_LockAudio();
      deviceStream.store(nullptr, std::memory_order_relaxed);
      SDL_UnlockAudio();
    } else {
      deviceStream.store(nullptr, std::memory_order_relaxed);
    }
  }
  stream->playing = false;
  return true;
}
