// platform/sound/sdl_output.cpp -- the desktop's audio output: one SDL audio
// device whose callback, on SDL's audio thread, renders the stream on it and
// stamps each buffer with the time it is handed over.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/sound/device_buffer.h"
#include "platform/sound/stream.h"

namespace {

bool deviceOpen = false;  // our callback's device is open
int deviceRate = 0;       // Hz; set before the device opens, read by the callback

// The stream the callback plays; changed only with the callback locked out.
std::atomic<FSOUND_STREAM*> deviceStream{nullptr};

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
  stream->stamps.publish(stampOf(span, handedUs, deviceRate));
}

void closeDevice() {
  if (outputReady()) {
    SDL_CloseAudio();
  }
  deviceOpen = false;
  FSOUND_STREAM* stream = deviceStream.exchange(nullptr);
  if (stream != nullptr) {
    stream->playing = false;
  }
}

}  // namespace

bool openOutput(int rate) {
  closeDevice();
  deviceRate = rate;
  const bool audioWasUp = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!audioWasUp && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    return false;
  }
  SDL_AudioSpec wanted = deviceSpec(deviceRate, fillDeviceBuffer);
  // Without an `obtained` spec SDL converts to whatever the hardware takes.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    if (!audioWasUp) {
      // Shutting audio down clears SDL's error: keep the open's reason for
      // the caller's message.
      const std::string reason = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      SDL_SetError("%s", reason.c_str());
    }
    return false;
  }
  deviceOpen = true;
  return true;
}

// False once SDL has closed the device behind our back, as SDL_Quit does.
bool outputReady() {
  return deviceOpen && SDL_GetAudioStatus() != SDL_AUDIO_STOPPED;
}

void startOnOutput(FSOUND_STREAM& stream, int loopCount) {
  SDL_LockAudio();
  FSOUND_STREAM* previous = deviceStream.load(std::memory_order_relaxed);
  stream.decoder.restart(loopCount, deviceRate);
  const BufferStamp stamp = startStamp(stream.decoder);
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

PassPosition outputPosition(FSOUND_STREAM& stream, int64_t nowUs) {
  return positionAt(stream.stamps.read(), nowUs);
}
