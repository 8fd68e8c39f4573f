// platform/windows/audio_tuning.cpp -- Windows: SDL 1.2 plays through
// DirectSound or waveOut, whose mixing wants more than a few tens of ms
// queued, so the device buffer is 93 ms; the decoding thread runs at the
// highest priority an ordinary process may give a thread.
#include "platform/audio_tuning.h"

#include <windows.h>

uint16_t deviceBufferFrames() {
  return 4096;
}

void raiseFeedingThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
