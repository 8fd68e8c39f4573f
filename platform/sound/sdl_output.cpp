// platform/sound/sdl_output.cpp -- the desktop's audio output: one SDL audio
// device, opened when the music is first played, fed by a thread of ours that
// decodes ahead of it (platform/sound/decode_ahead.h). The callback, on SDL's
// audio thread, only copies out a block, and stamps it with the time it
// starts to be heard: where the device's timeline places it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/audio_tuning.h"
#include "platform/library_noise.h"
#include "platform/sound/decode_ahead.h"
#include "platform/sound/device_buffer.h"
#include "platform/sound/stream.h"

namespace {

// Rendered ahead of the device: longer than the decoding thread is ever held
// up on a busy machine.
constexpr int64_t kAheadUs = 500000;

bool deviceOpen = false;  // our callback's device is open
// Set while the device is paused, before the callback reads them.
int deviceRate = 0;    // Hz
int64_t bufferUs = 0;  // playing time of one device buffer
int64_t queuedUs = 0;  // from a callback to the moment its buffer is heard, at best

DecodeAhead ahead;
// The callback's own, or touched with it locked out.
DeviceTimeline timeline;
bool firstBuffer = false;  // the next buffer is the first of a playback

// The stream the callback plays; changed only with the callback locked out.
std::atomic<FSOUND_STREAM*> deviceStream{nullptr};

// SDL's audio thread asks here for each buffer, some time before it is heard.
void fillDeviceBuffer(void*, Uint8* bytes, int length) {
  const int64_t callbackUs = playbackClock();
  FSOUND_STREAM* stream = deviceStream.load(std::memory_order_acquire);
  // SDL always asks for the buffer size it obtained: one block.
  if (stream == nullptr || length != ahead.blockFrames() * static_cast<int>(sizeof(StereoFrame))) {
    std::memset(bytes, 0, length);
    return;
  }
  auto* out = reinterpret_cast<StereoFrame*>(bytes);
  const int64_t heardUs = timeline.place(callbackUs, bufferUs, queuedUs);
  const BufferStamp latest = stream->stamps.read().latest;
  const RenderedSpan span =
      stalledAt(latest, heardUs)
          ? ahead.takeFrom(carriedPosition(latest, heardUs, stream->plan), out)
          : ahead.take(out);
  BufferStamp stamp = stampOf(span, heardUs, deviceRate);
  stamp.opening = firstBuffer;
  firstBuffer = false;
  stream->stamps.publish(stamp);
}

// Opens the device in our own format, and tells in `obtained` the buffer it
// plays from. SDL hands the callback the format the device obtained, and
// converts only for an open that asks for none: then the buffer asked for is
// all that is known.
bool openDevice(SDL_AudioSpec& obtained) {
  SDL_AudioSpec wanted = deviceSpec(deviceRate, deviceBufferFrames(), fillDeviceBuffer);
  if (SDL_OpenAudio(&wanted, &obtained) < 0) {
    return false;
  }
  if (obtained.format == wanted.format && obtained.channels == wanted.channels) {
    return true;
  }
  SDL_CloseAudio();
  obtained = wanted = deviceSpec(deviceRate, deviceBufferFrames(), fillDeviceBuffer);
  return SDL_OpenAudio(&wanted, nullptr) == 0;
}

}  // namespace

bool openOutput(int rate) {
  if (outputReady()) {
    return true;
  }
  closeOutput();
  deviceRate = rate;
  const bool audioWasUp = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  holdBackLibraryNoise();
  if (!audioWasUp && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    return false;
  }
  SDL_AudioSpec obtained{};
  if (!openDevice(obtained)) {
    if (!audioWasUp) {
      // Shutting audio down clears SDL's error: keep the open's reason for
      // the caller's message.
      const std::string reason = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      SDL_SetError("%s", reason.c_str());
    }
    return false;
  }
  // The decoder renders at the rate the device plays, in blocks of its buffer.
  deviceRate = obtained.freq;
  bufferUs = framesToUs(obtained.samples, obtained.freq);
  char driver[32] = "";
  SDL_AudioDriverName(driver, sizeof driver);
  queuedUs = queuedAtCallbackUs(driver, bufferUs);
  const int64_t blocks = (kAheadUs + bufferUs - 1) / bufferUs;
  ahead.start(obtained.samples, static_cast<int>(std::max<int64_t>(blocks, 2)));
  deviceOpen = true;
  return true;
}

void closeOutput() {
  if (outputReady()) {
    SDL_CloseAudio();
  }
  ahead.stop();
  deviceOpen = false;
  FSOUND_STREAM* stream = deviceStream.exchange(nullptr);
  if (stream != nullptr) {
    stream->playing = false;
  }
}

// False once SDL has closed the device behind our back, as SDL_Quit does.
bool outputReady() {
  return deviceOpen && SDL_GetAudioStatus() != SDL_AUDIO_STOPPED;
}

void startOnOutput(FSOUND_STREAM& stream, int loopCount) {
  SDL_LockAudio();
  FSOUND_STREAM* previous = deviceStream.load(std::memory_order_relaxed);
  ahead.play(nullptr);
  const BufferStamp stamp = restartStream(stream, loopCount, deviceRate);
  stream.stamps.reset(stamp);
  timeline.restart();
  firstBuffer = true;
  ahead.play(&stream.decoder);
  deviceStream.store(&stream, std::memory_order_release);
  SDL_UnlockAudio();
  SDL_PauseAudio(0);

  if (previous != nullptr && previous != &stream) {
    previous->playing = false;
  }
  stream.reported.reset(stamp.startPass);
  stream.onDevice = true;
}

void stopOnOutput(FSOUND_STREAM& stream) {
  if (deviceStream.load(std::memory_order_relaxed) != &stream) {
    return;
  }
  if (outputReady()) {
    SDL_PauseAudio(1);
    SDL_LockAudio();
    deviceStream.store(nullptr, std::memory_order_relaxed);
    SDL_UnlockAudio();
  } else {
    deviceStream.store(nullptr, std::memory_order_relaxed);
  }
  ahead.play(nullptr);
}

StampPair outputStamps(FSOUND_STREAM& stream, int64_t) {
  return stream.stamps.read();
}
