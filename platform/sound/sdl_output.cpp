// platform/sound/sdl_output.cpp -- the desktop's audio output: one SDL audio
// device, opened when the music is first played, whose callback, on SDL's
// audio thread, renders the stream on it and stamps each buffer with the time
// it starts to be heard: behind the device buffer SDL obtained.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/sound/device_buffer.h"
#include "platform/library_noise.h"
#include "platform/sound/stream.h"

namespace {

bool deviceOpen = false;  // our callback's device is open
// Set while the device is paused, before the callback reads them.
int deviceRate = 0;    // Hz
int64_t queuedUs = 0;  // from a callback to the moment its buffer is heard

// The stream the callback plays; changed only with the callback locked out.
std::atomic<FSOUND_STREAM*> deviceStream{nullptr};

// SDL's audio thread asks here for each buffer, one device buffer before it
// is heard.
void fillDeviceBuffer(void*, Uint8* bytes, int length) {
  const int64_t startsUs = playbackClock() + queuedUs;
  FSOUND_STREAM* stream = deviceStream.load(std::memory_order_acquire);
  if (stream == nullptr) {
    std::memset(bytes, 0, length);
    return;
  }
  const int frames = length / static_cast<int>(sizeof(StereoFrame));
  stream->stamps.publish(renderBuffer(*stream, stream->stamps.read().latest,
                                      reinterpret_cast<StereoFrame*>(bytes), frames, startsUs,
                                      deviceRate));
}

// Opens the device in our own format, and tells in `obtained` the buffer it
// plays from. SDL hands the callback the format the device obtained, and
// converts only for an open that asks for none: then the buffer asked for is
// all that is known.
bool openDevice(SDL_AudioSpec& obtained) {
  SDL_AudioSpec wanted = deviceSpec(deviceRate, fillDeviceBuffer);
  if (SDL_OpenAudio(&wanted, &obtained) < 0) {
    return false;
  }
  if (obtained.format == wanted.format && obtained.channels == wanted.channels) {
    return true;
  }
  SDL_CloseAudio();
  obtained = wanted = deviceSpec(deviceRate, fillDeviceBuffer);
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
  // The decoder renders at the rate the device plays.
  deviceRate = obtained.freq;
  queuedUs = queuedBehindCallbackUs(obtained);
  deviceOpen = true;
  return true;
}

void closeOutput() {
  if (outputReady()) {
    SDL_CloseAudio();
  }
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
  const BufferStamp stamp = restartStream(stream, loopCount, deviceRate);
  stream.stamps.reset(stamp);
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
}

StampPair outputStamps(FSOUND_STREAM& stream, int64_t) {
  return stream.stamps.read();
}
