// platform/web/web_output.cpp -- the browser build's audio output: the
// browser SDL's audio (Web Audio, fed from timers on the main thread). It
// queues several buffers ahead of what is heard, so each buffer is stamped
// with the time it is scheduled to start playing, and the position is read
// from the stamp of the buffer playing now: that of the samples being heard.
// The device opens when the music is first played: in the viewer's click.
#include <SDL.h>
#include <emscripten.h>

#include <cstring>

#include "platform/sound/device_buffer.h"
#include "platform/sound/stream.h"

namespace {

// More buffers than the browser SDL ever has queued (five), so the one
// playing now is always among the stamps.
constexpr int kStampCount = 16;

bool deviceOpen = false;
int deviceRate = 0;                     // Hz
FSOUND_STREAM* deviceStream = nullptr;  // the stream the callback renders

// Stamps of the buffers handed over, oldest first, each with the monotonic
// time its playing starts; all of the stream now on the device.
BufferStamp stamps[kStampCount];
int stampCount = 0;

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

void fillDeviceBuffer(void*, Uint8* bytes, int length) {
  if (deviceStream == nullptr) {
    std::memset(bytes, 0, length);
    return;
  }
  const int frames = length / static_cast<int>(sizeof(StereoFrame));
  addStamp(renderBuffer(*deviceStream, stamps[stampCount - 1],
                        reinterpret_cast<StereoFrame*>(bytes), frames,
                        playbackClock() + playStartFromNowUs(), deviceRate));
}

}  // namespace

bool openOutput(int rate) {
  deviceRate = rate;
  if (deviceOpen) {
    return true;  // a page keeps its one audio context for its whole life
  }
  SDL_AudioSpec wanted = deviceSpec(deviceRate, fillDeviceBuffer);
  deviceOpen = SDL_OpenAudio(&wanted, nullptr) == 0;
  return deviceOpen;
}

// A page keeps its one audio context for its whole life.
void closeOutput() {}

bool outputReady() {
  return deviceOpen;
}

void startOnOutput(FSOUND_STREAM& stream, int loopCount) {
  if (deviceStream != nullptr && deviceStream != &stream) {
    deviceStream->playing = false;
  }
  const BufferStamp start = restartStream(stream, loopCount, deviceRate);
  stampCount = 0;
  addStamp(start);
  stream.reported.reset(start.startPass);
  stream.onDevice = true;
  deviceStream = &stream;
  SDL_PauseAudio(0);
}

// The device keeps running on silence: pausing the browser SDL's audio drops
// what it renders, and a page keeps its one audio context.
void stopOnOutput(FSOUND_STREAM& stream) {
  if (deviceStream == &stream) {
    deviceStream = nullptr;
  }
}

// The buffer playing at `nowUs` is the newest that has started.
StampPair outputStamps(FSOUND_STREAM&, int64_t nowUs) {
  int k = stampCount - 1;
  while (k > 0 && stamps[k].handedUs > nowUs) {
    --k;
  }
  return {stamps[k], stamps[stampCount - 1]};
}
