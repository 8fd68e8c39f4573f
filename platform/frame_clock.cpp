// platform/frame_clock.cpp -- the real clocks behind the frame seam, and the
// virtual clocks of frame k.
#include "platform/frame_clock.h"

#include <SDL.h>

#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

namespace {
// Micros per second, so that frame counts and track lengths divide to whole microseconds; values
// far past a second still fit comfortably in int64_t.
constexpr int64_t kMicrosPerSecond = 1000000;
uint32_t sdlTicks() {
  return SDL_GetTicks();
}

// What the virtual clocks report.
int32_t frameMusicMs = 0;
uint32_t frameTimerMs = 0;

// The stream argument is ignored, so every stream, null included, reads the one position that
// setFrameClocks last stored.
int32_t frameMusicClock(FSOUND_STREAM*) {
  return frameMusicMs;
}
uint32_t frameTickClock() {
  return frameTimerMs;
}
}  // namespace

MusicClock musicClock = FSOUND_Stream_GetTime;
TickClock tickClock = sdlTicks;

int64_t trackMicros(const StreamDecoder& decoder) {
  // Track frames over source rate, e.g. 441000 frames at 44100 Hz gives 10000000 us; a rate of 0
  // gives 0 rather than dividing by zero.
  return decoder.sourceRate() > 0 ? decoder.trackFrames() * kMicrosPerSecond / decoder.sourceRate()
                                  : 0;
}

int32_t musicTimeAt(int64_t frame, int fps, int64_t trackUs) {
  // Frame 90 at 30 fps is 3000000 us, which silentPositionUs wraps at trackUs before it is
  // truncated to ms.
  const int64_t elapsedUs = frame * kMicrosPerSecond / fps;
  return static_cast<int32_t>(silentPositionUs(elapsedUs, trackUs, -1) / 1000);
}

uint32_t timerAt(int64_t frame, int fps) {
  // Truncating division: frame 7 at 30 fps gives 7000 / 30 = 233 ms.
  return static_cast<uint32_t>(frame * 1000 / fps);
}

void useFrameClocks() {
  // Zeroed before the swap, so the virtual clocks read frame 0 until the first setFrameClocks.
  frameMusicMs = 0;
  frameTimerMs = 0;
  musicClock = frameMusicClock;
  tickClock = frameTickClock;
}

void setFrameClocks(int64_t frame, int fps, int64_t trackUs) {
  frameMusicMs = musicTimeAt(frame, fps, trackUs);
  frameTimerMs = timerAt(frame, fps);
}
