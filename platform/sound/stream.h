// Inside the sound layer: the stream behind FSOUND_STREAM, and the seam
// between the FSOUND_* calls (platform/sound/sound.cpp, the same everywhere)
// and the audio output that plays a stream: SDL's audio thread on the
// desktop (platform/sound/sdl_output.cpp), the browser's audio in the
// browser build (platform/web/web_output.cpp). A stream no output plays is
// timed by the monotonic clock alone.
#pragma once

#include <cstdint>

#include "platform/sound.h"
#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

struct FSOUND_STREAM {
  // Rendered by the output while the stream is on it; touched elsewhere only
  // with the output locked out.
  StreamDecoder decoder;
  StampExchange stamps;  // written by whoever renders, read by the position query

  // The rest belongs to the thread that makes the calls.
  unsigned int mode = 0;
  int loopCount = -1;  // -1 without end
  bool playing = false;
  bool onDevice = false;      // heard through the output, else timed by the monotonic clock alone
  int silentLoopCount = 0;    // loop count of silent playback
  int64_t silentStartUs = 0;  // monotonic start of silent playback
  ForwardPosition reported;   // last position reported while on the output
};

constexpr int64_t kMicrosPerSecond = 1000000;

inline int64_t framesToUs(int64_t frames, int rate) {
  return frames * kMicrosPerSecond / rate;
}

// Opens the output at `rate` Hz; false when none opens.
bool openOutput(int rate);

// True while the output can play.
bool outputReady();

// Starts `stream` from its beginning on the output, in place of any other
// stream there; the position stays at the start until its first buffer plays.
void startOnOutput(FSOUND_STREAM& stream, int loopCount);

// Takes `stream` off the output if it is on it.
void stopOnOutput(FSOUND_STREAM& stream);

// Where the output's playback of `stream` stands at monotonic time `nowUs`.
PassPosition outputPosition(FSOUND_STREAM& stream, int64_t nowUs);
