// platform/web/web_output.cpp -- the browser build's audio output: a Web
// Audio context of our own, made at the first playback (in the viewer's
// click or key, so the browser's default autoplay policy lets it run), fed
// from a timer with buffers scheduled back to back on the context's clock.
// The sound layer's clock becomes the context's own: its current time less
// the output latency it reports, the time of the sound being heard. So each
// buffer's stamp is simply the time it is scheduled at, and the position
// stands still while the context is suspended (the page's hidden tab) and
// goes on from there when it resumes. Also the pause and resume of the
// output (platform/web/web_audio.h).
#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "platform/sound/device_buffer.h"
#include "platform/sound/stream.h"
#include "platform/web/web_audio.h"

namespace {

// More buffers than are ever scheduled ahead (kLeadSeconds of them), so the
// one playing now is always among the stamps.
constexpr int kStampCount = 32;

bool contextOpen = false;
int deviceRate = 0;                     // Hz of the buffers we render
FSOUND_STREAM* deviceStream = nullptr;  // the stream the timer renders

// Stamps of the buffers scheduled, oldest first, each with the context time
// its playing starts; all of the stream now on the context.
BufferStamp stamps[kStampCount];
int stampCount = 0;
StereoFrame buffer[kDeviceFrames];

// Monotonic time spent paused, for the clock of a page without a context
// (no audio device): its silent music pauses with the page all the same.
int64_t pausedTotalUs = 0;
int64_t pausedAtUs = -1;  // -1 while not paused

// Its JavaScript is not C++: left as written.
// clang-format off
// Makes the context and the timer that keeps `leadSeconds` of buffers
// scheduled ahead of it; false when the browser gives no context. Each
// buffer comes from _webAudioFill(startSeconds) as interleaved 16-bit stereo.
EM_JS(int, openContext, (int rate, int frames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  var context;
  try {
    context = new Context();
  } catch (error) {
    console.warn('Web Audio: ' + error);
    return 0;
  }
  var kLeadSeconds = 0.2;    // longer than a slow frame holds up the timer
  var kStartSeconds = 0.03;  // from now to the first buffer after a start or a gap
  var audio = {context: context, nextTime: 0, sources: []};
  audio.flush = function() {
    audio.sources.forEach(function(source) {
      source.onended = null;
      source.stop();
    });
    audio.sources = [];
    audio.nextTime = 0;
  };
  audio.feed = function() {
    if (context.state !== 'running')
      return;
    var now = context.currentTime;
    if (audio.nextTime < now + 0.005)
      audio.nextTime = now + kStartSeconds;
    while (audio.nextTime < now + kLeadSeconds) {
      var samples = Module._webAudioFill(audio.nextTime) >> 1;
      var sound = context.createBuffer(2, frames, rate);
      var left = sound.getChannelData(0);
      var right = sound.getChannelData(1);
      for (var i = 0; i < frames; ++i) {
        left[i] = HEAP16[samples + 2 * i] / 32768;
        right[i] = HEAP16[samples + 2 * i + 1] / 32768;
      }
      var source = context.createBufferSource();
      source.buffer = sound;
      source.connect(context.destination);
      source.onended = function() {
        audio.sources.splice(audio.sources.indexOf(this), 1);
      };
      source.start(audio.nextTime);
      audio.sources.push(source);
      audio.nextTime += frames / rate;
    }
  };
  Module.sandAudio = audio;
  if (context.state !== 'running')
    context.resume().catch(function(){});
  setInterval(audio.feed, 20);
  return 1;
});

// The context time of the sound heard now, in seconds: NaN without one.
EM_JS(double, heardSeconds, (), {
  var context = Module.sandAudio && Module.sandAudio.context;
  if (!context)
    return NaN;
  return context.currentTime - (context.outputLatency || context.baseLatency || 0);
});

// Drops what is scheduled, so a new playback starts at once.
EM_JS(void, flushContext, (), {
  if (Module.sandAudio)
    Module.sandAudio.flush();
});

EM_JS(void, setContextRunning, (int running), {
  var audio = Module.sandAudio;
  if (!audio)
    return;
  (running ? audio.context.resume() : audio.context.suspend()).catch(function(){});
});

// clang-format on

int64_t pageClockUs() {
  if (contextOpen) {
    const double seconds = heardSeconds();
    if (std::isfinite(seconds)) {
      return std::llround(seconds * kMicrosPerSecond);
    }
  }
  const int64_t now = monotonicMicros();
  return now - pausedTotalUs - (pausedAtUs >= 0 ? now - pausedAtUs : 0);
}

void addStamp(const BufferStamp& stamp) {
  if (stampCount == kStampCount) {
    std::memmove(stamps, stamps + 1, sizeof(BufferStamp) * (kStampCount - 1));
    --stampCount;
  }
  stamps[stampCount++] = stamp;
}

}  // namespace

// The timer asks here for the buffer that starts playing at context time
// `startSeconds`.
extern "C" EMSCRIPTEN_KEEPALIVE StereoFrame* webAudioFill(double startSeconds) {
  if (deviceStream == nullptr) {
    std::memset(buffer, 0, sizeof buffer);
    return buffer;
  }
  addStamp(renderBuffer(*deviceStream, stamps[stampCount - 1], buffer, kDeviceFrames,
                        std::llround(startSeconds * kMicrosPerSecond), deviceRate));
  return buffer;
}

bool openOutput(int rate) {
  deviceRate = rate;
  // From the first playback on, positions are on the page's clock, with a
  // context or without.
  playbackClock = pageClockUs;
  if (!contextOpen) {
    contextOpen = openContext(rate, kDeviceFrames) != 0;
  }
  return contextOpen;
}

// A page keeps its one audio context for its whole life.
void closeOutput() {}

bool outputReady() {
  return contextOpen;
}

void startOnOutput(FSOUND_STREAM& stream, int loopCount) {
  if (deviceStream != nullptr && deviceStream != &stream) {
    deviceStream->playing = false;
  }
  flushContext();
  const BufferStamp start = restartStream(stream, loopCount, deviceRate);
  stampCount = 0;
  addStamp(start);
  stream.reported.reset(start.startPass);
  stream.onDevice = true;
  deviceStream = &stream;
}

// The context keeps running on silence, and what was scheduled stops now.
void stopOnOutput(FSOUND_STREAM& stream) {
  if (deviceStream == &stream) {
    deviceStream = nullptr;
    flushContext();
  }
}

// The buffer playing at `nowUs` is the newest that has started.
StampPair outputStamps(FSOUND_STREAM&, int64_t nowUs) {
  int k = stampCount - 1;
  while (k > 0 && stamps[k].handedUs > nowUs) {
    --k;
  }
  return {stamps[k], stamps[stampCount - 1]};
}

void pauseSoundOutput() {
  if (pausedAtUs < 0) {
    pausedAtUs = monotonicMicros();
  }
  setContextRunning(0);
}

void resumeSoundOutput() {
  if (pausedAtUs >= 0) {
    pausedTotalUs += monotonicMicros() - pausedAtUs;
    pausedAtUs = -1;
  }
  setContextRunning(1);
}
