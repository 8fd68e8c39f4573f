// What every SDL audio output (the desktop's, the browser's) asks of its
// device and tells of the buffers it hands over: stereo 16-bit buffers of a
// fixed size, and the stamp of each, from where the decoder rendered it.
#pragma once

#include <SDL.h>

#include "platform/sound/stream.h"

constexpr Uint16 kDeviceFrames = 1024;  // frames per device buffer, ~23 ms at 44100 Hz

// SDL 1.2 names no type for the callback.
using DeviceFill = void (*)(void* userdata, Uint8* bytes, int length);

inline SDL_AudioSpec deviceSpec(int rate, DeviceFill fill) {
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;  // StereoFrame
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = fill;
  return wanted;
}

// The stamp of a buffer that starts playing at `handedUs`, holding `span`
// rendered at `rate` Hz.
inline BufferStamp stampOf(const RenderedSpan& span, int64_t handedUs, int rate) {
  BufferStamp stamp;
  stamp.handedUs = handedUs;
  stamp.startUs = span.startUs;
  stamp.lengthUs = framesToUs(span.playedFrames, rate);
  stamp.wrapUs = span.wrapFrame < 0 ? -1 : framesToUs(span.wrapFrame, rate);
  stamp.startPass = span.startPass;
  stamp.passAfterWrap = span.passAfterWrap;
  return stamp;
}

// The stamp that holds the position at the start of a fresh playback until
// its first buffer plays.
inline BufferStamp startStamp(const StreamDecoder& decoder) {
  BufferStamp stamp;
  stamp.handedUs = monotonicMicros();
  stamp.startPass = stamp.passAfterWrap = decoder.pass();
  return stamp;
}
