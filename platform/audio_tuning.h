// What the desktop's audio output asks of the system it runs on: the device
// buffer its sound driver needs to play unbroken on a busy machine, and a
// raised priority for the thread that decodes ahead of the device. Each
// desktop target has its own (platform/audio_tuning.cpp on Linux,
// platform/windows/audio_tuning.cpp).
#pragma once

#include <cstdint>

// Frames per device buffer to ask SDL for.
uint16_t deviceBufferFrames();

// How long after a callback of SDL's audio `driver` (as SDL_AudioDriverName
// names it) the buffer it asks for starts to be heard, for buffers of
// `bufferUs`: what the device still holds when it asks.
int64_t queuedAtCallbackUs(const char* driver, int64_t bufferUs);

// Raises the calling thread's priority as far as the system grants it to an
// ordinary user, and leaves it as it is where it grants nothing.
void raiseFeedingThreadPriority();
