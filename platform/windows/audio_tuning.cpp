// platform/windows/audio_tuning.cpp -- Windows: SDL 1.2 plays through
// DirectSound, filling the chunk after the one playing, or waveOut's two
// buffers, so a buffer is all the lateness its audio thread may have before
// a chunk plays stale: 93 ms outlasts a busy machine's hold-ups, and a longer
// one only lets the position run further ahead of a device that stopped
// (measured under wine). The decoding thread runs at the highest priority an
// ordinary process may give a thread.
#include "platform/audio_tuning.h"

#include <windows.h>

uint16_t deviceBufferFrames() {
  return 4096;
}

// Both drivers ask for a buffer as the one before it starts to play.
int64_t queuedAtCallbackUs(const char*, int64_t bufferUs) {
  return bufferUs;
}

void raiseFeedingThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
