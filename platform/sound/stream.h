// Inside the sound layer: the stream behind FSOUND_STREAM, and the seam
// between the FSOUND_* calls (platform/sound/sound.cpp, the same everywhere)
// and the audio output that plays a stream: SDL's audio thread on the
// desktop (platform/sound/sdl_output.cpp), the browser's audio in the
// browser build (platform/web/web_output.cpp). A stream no output plays is
// timed by the monotonic clock alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound.h"
#include "platform/sound/playback_clock.h"
#include "platform/sound/stream_decoder.h"

struct FSOUND_STREAM {
  // Rendered by the output while the stream is on it; touched elsewhere only
  // with the output locked out.
  StreamDecoder decoder;
  StampExchange stamps;  // written by whoever renders, read by the position query
  PassPlan plan;         // of the playback on the output; set before it renders

  // The rest belongs to the thread that makes the calls.
  std::string path;
  unsigned int mode = 0;
  int loopCount = -1;  // -1 without end
  bool playing = false;
  bool onDevice = false;      // heard through the output, else timed by the monotonic clock alone
  int silentLoopCount = 0;    // loop count of silent playback
  int64_t silentStartUs = 0;  // monotonic start of silent playback
  ForwardPosition reported;   // last position reported while on the output
  bool toldFileProblem = false;  // the file's line has been printed
  bool toldStall = false;        // the stalled device's line has been printed for this playback
};

constexpr int64_t kMicrosPerSecond = 1000000;

inline int64_t framesToUs(int64_t frames, int rate) {
  return frames * kMicrosPerSecond / rate;
}

// Opens the output's device at `rate` Hz unless it is open; false when none
// opens, with SDL's reason (which may be empty) left in SDL_GetError.
bool openOutput(int rate);

// Closes the device, if open, for the next openOutput to open afresh.
void closeOutput();

// True while the output can play.
bool outputReady();

// Starts `stream` from its beginning on the output, in place of any other
// stream there; the position stays at the start until its first buffer plays.
void startOnOutput(FSOUND_STREAM& stream, int loopCount);

// Takes `stream` off the output if it is on it.
void stopOnOutput(FSOUND_STREAM& stream);

// The stamps of the output's playback of `stream` at time `nowUs`: the
// latest handed over, and the one before it or heard at `nowUs`.
StampPair outputStamps(FSOUND_STREAM& stream, int64_t nowUs);
