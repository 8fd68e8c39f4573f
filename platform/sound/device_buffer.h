// What every SDL audio output (the desktop's, the browser's) asks of its
// device and tells of the buffers it hands over: stereo 16-bit buffers of a
// fixed size, each rendered from where playback stands when it will be heard
// and stamped with where the decoder rendered it.
#pragma once

#include <SDL.h>

#include "platform/sound/stream.h"

// Frames per buffer the browser schedules, ~23 ms at 44100 Hz. The desktop
// asks for what its platform's driver needs (platform/audio_tuning.h).
constexpr Uint16 kDeviceFrames = 1024;

// SDL 1.2 names no type for the callback.
using DeviceFill = void (*)(void* userdata, Uint8* bytes, int length);

inline SDL_AudioSpec deviceSpec(int rate, Uint16 frames, DeviceFill fill) {
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;  // StereoFrame
  wanted.channels = 2;
  wanted.samples = frames;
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

// Renders `stream`'s next `frames` frames into `out`, to be heard from
// `startsUs` on, after the buffer stamped `latest`, and stamps them. When the
// device has stalled since `latest`, the position has gone on in real time
// meanwhile, so rendering picks up where it stands.
inline BufferStamp renderBuffer(FSOUND_STREAM& stream, const BufferStamp& latest, StereoFrame* out,
                                int frames, int64_t startsUs, int rate) {
  if (stalledAt(latest, startsUs)) {
    const PassPosition carried = carriedPosition(latest, startsUs, stream.plan);
    stream.decoder.skipTo(carried.pass, carried.us);
  }
  return stampOf(stream.decoder.render(out, frames), startsUs, rate);
}

// Restarts `stream`'s decoder for a fresh playback and returns the stamp that
// holds the position at its start until its first buffer plays.
inline BufferStamp restartStream(FSOUND_STREAM& stream, int loopCount, int rate) {
  stream.decoder.restart(loopCount, rate);
  stream.plan.trackUs = framesToUs(stream.decoder.trackFrames(), stream.decoder.sourceRate());
  stream.plan.lastPass = stream.decoder.lastPass();
  BufferStamp stamp;
  stamp.handedUs = playbackClock();
  stamp.startPass = stamp.passAfterWrap = stream.decoder.pass();
  stamp.opening = true;
  return stamp;
}
