// platform/frame_clock.cpp -- the real clocks behind the frame seam, and the
// virtual clocks of frame k.
#include "platform/frame_clock.h"

#include <SDL.h>

#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

namespace {
constexpr int64_t kMicrosPerSecond = 1000000;
uint32_t sdlTicks() {
  return SDL_GetTicks();
}
}  // namespace

MusicClock musicClock = FSOUND_Stream_GetTime;
TickClock tickClock = sdlTicks;

int64_t trackMicros(const StreamDecoder& decoder) {
  return decoder.sourceRate() > 0 ? decoder.trackFrames() * kMicrosPerSecond / decoder.sourceRate()
                                  : 0;
}

int32_t musicTimeAt(int64_t frame, int fps, int64_t trackUs) {
  const int64_t elapsedUs = frame * kMicrosPerSecond / fps;
  return static_cast<int32_t>(silentPositionUs(elapsedUs, trackUs, -1) / 1000);
}

uint32_t timerAt(int64_t frame, int fps) {
  return static_cast<uint32_t>(frame * 1000 / fps);
}
