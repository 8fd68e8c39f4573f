// platform/windows/audio_tuning.cpp -- Windows: SDL 1.2 plays through
// DirectSound, filling the chunk after the one playing, or waveOut's two
// buffers, so a buffer is all the lateness its audio thread may have before a
// chunk plays stale; 186 ms of it outlasts a busy machine's hold-ups. The
// decoding thread runs at the highest priority an ordinary process may give
// a thread.
#include "platform/audio_tuning.h"

#include <windows.h>

uint16_t deviceBufferFrames() {
  return 8192;
}

void raiseFeedingThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
