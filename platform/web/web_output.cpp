// platform/web/web_output.cpp -- the browser build's audio output: a Web
// Audio context of our own, made at the first playback (in the viewer's
// click or key, so the browser's default autoplay policy lets it run), fed
// from a timer with buffers scheduled back to back on the context's clock.
// The context plays what is scheduled on its own thread, so a lead of a
// second or more keeps the sound whole through a long task on the page's
// thread, and the lead grows when the timer has been seen to run later. The
// context is asked for the largest buffers the browser gives (about 0.2 s):
// with its default 10 ms ones the browser's own audio threads break the
// sound up as soon as the machine is busy, while the clock below keeps the
// sand in step with what is heard whatever the latency.
//
// The sound layer's clock is the page's: the context time being heard, plus
// the real time the context has spent stopped behind our back. So each
// buffer's stamp is the time it is scheduled at, on that clock. The context
// time heard is its current time less its base and output latencies; since
// the current time moves a buffer at a time, between its steps the clock runs
// on page time from where the browser's own account of its output's timing
// puts it. Latency and timing are read seldom (some browsers lock their sound
// backend to answer) and a new reading is eased in, so the clock neither
// jumps nor runs back.
//
// While the browser holds the context suspended or interrupted by itself,
// the clock goes on in real time and the buffers after the moment it stopped
// are not heard: the position stands, then the sound layer carries it on in
// real time as over a stalled device, with its line. A context asked to run
// that has not started a second later counts as stopped from the asking: a
// browser without a sound device may never start it. When the context runs
// again, the buffers it kept are heard that much later; or, once the position
// has been carried on, they are dropped and the music goes on from where the
// position stands.
//
// Our own pause (the page's hidden tab, platform/web/web_audio.h) suspends the
// context and the clock with it: the position stands still until it resumes.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/device_buffer.h"
#include "platform/sound/stream.h"
#include "platform/web/web_audio.h"

namespace {

// More buffers than are ever scheduled ahead (the lead, at most 3 s, of
// kDeviceFrames each), so the one playing now is always among the stamps.
constexpr int kStampCount = 256;

bool contextOpen = false;
int deviceRate = 0;                     // Hz of the buffers we render
FSOUND_STREAM* deviceStream = nullptr;  // the stream the timer renders

// Stamps of the buffers scheduled, oldest first, each with the page clock
// time its playing starts; all of the stream now on the context.
BufferStamp stamps[kStampCount];
int stampCount = 0;
StereoFrame buffer[kDeviceFrames];

// Monotonic time spent paused, for the clock of a page without a context
// (no audio device): its silent music pauses with the page all the same.
int64_t pausedTotalUs = 0;
int64_t pausedAtUs = -1;  // -1 while not paused

// Its JavaScript is not C++: left as written.
// clang-format off
// Makes the context, the page clock over it, and the timer that keeps the
// lead of buffers scheduled ahead of it; false when the browser gives no
// context. Each buffer comes from _webAudioFill(startSeconds) as interleaved
// 16-bit stereo, `startSeconds` on the page clock.
EM_JS(int, openContext, (int rate, int frames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  // Firefox takes a lock of its sound backend to answer outputLatency and
  // getOutputTimestamp(), and its page thread can wait on it for good even
  // when asked once a second: there the clock goes by the base latency
  // alone, with the context's own buffers, which its time moves in small
  // steps over.
  var outputReadsBlock = navigator.userAgent.indexOf('Firefox/') >= 0;
  var context;
  try {
    context = new Context(outputReadsBlock ? {} : {latencyHint: 0.2});
  } catch (error) {
    console.warn('Web Audio: ' + error);
    return 0;
  }
  var kMinLeadSeconds = 1;   // scheduled ahead: a task on the page this long leaves the sound whole
  var kMaxLeadSeconds = 3;   // what a lead grown after late timers stops at
  var kLateFactor = 2;       // the lead grows to this times the longest wait between feeds seen
  var kStartSeconds = 0.03;  // from now to the first buffer after a start or a gap
  var kFeedMs = 20;
  var kReadMs = 1000;        // how seldom the output's latency and timing are read, once settled
  var kSettleMs = 2000;      // from the context's start, its output's readings are taken at once...
  var kSettleReadMs = 200;   // ...and read this often
  var kEase = 0.05;          // s a new reading moves the clock by, per s
  var kResumeWaitMs = 1000;  // a context asked to run that has not by then is taken as stopped
  var audio = {
    context: context,
    nextTime: 0,  // context time of the next buffer's start; 0 when none is scheduled
    sources: [],
    leadSeconds: kMinLeadSeconds,
    lastFeedMs: 0,  // performance.now() of the last feed of a running context, 0 for none
    wanted: true,   // false while our own pause holds the context suspended
    resuming: context.state !== 'running',  // our resume is on its way
    resumeAskedMs: performance.now(),
    readMs: -Infinity,  // performance.now() of the last reading of the output
    runningSinceMs: -Infinity,  // performance.now() the context was last seen to start running
    wasRunning: false,
    latency: 0,         // s from rendering to hearing that the clock takes off now
    latencyRead: 0,     // s, the last reading, which `latency` eases towards
    latencyAt: 0,       // context time `latency` was last eased at
    block: 0.02,        // s of context time rendered at a time
    placed: false,      // `offset` holds a reading of the running context's output
    offset: 0,          // s, heard context time less page time, by the last reading
    correction: 0,      // s, what eases out of the clock since that reading moved it
    easedAt: 0,         // page time `correction` was last eased at, s
    lastHeard: -Infinity,  // what the clock said last: it never runs back
    carried: 0,     // page clock less heard context time, s
    countingMs: -1,  // performance.now() since which the clock counts real time itself, or -1
    cutSeconds: NaN,  // page clock time the context stopped behind our back, while it has not run again
    cutHeard: 0       // heard context time it stopped at, s
  };
  // Reads the latency, the context's base latency plus its output latency,
  // and where the browser tells it, which context time its output plays at
  // which page time. A browser's first answers after its context starts may
  // be some way off, so these are taken as they are until its output has
  // settled; later ones ease in.
  audio.readOutput = function() {
    var base = context.baseLatency || 0;
    var output = outputReadsBlock ? 0 : context.outputLatency || 0;
    audio.readMs = performance.now();
    var settling = audio.readMs - audio.runningSinceMs < kSettleMs;
    audio.block = Math.max(base, 0.02);
    audio.latencyRead = base + output;
    if (settling || context.currentTime === 0)
      audio.latency = audio.latencyRead;
    if (outputReadsBlock || !context.getOutputTimestamp || context.state !== 'running')
      return;
    var timing = context.getOutputTimestamp();
    if (!(timing.performanceTime > 0 && timing.contextTime > 0))
      return;
    var offset = timing.contextTime - timing.performanceTime / 1000;
    audio.correction = audio.placed && !settling ? audio.offset + audio.correction - offset : 0;
    audio.offset = offset;
    audio.placed = true;
  };
  // Context time being heard now. The context's time moves in steps of a
  // block as its buffers are rendered; where the browser tells its output's
  // timing, the clock runs on page time from there between the steps.
  audio.heard = function() {
    var time = context.currentTime;
    var nowS = performance.now() / 1000;
    var step = kEase * Math.max(0, time - audio.latencyAt);
    audio.latencyAt = time;
    audio.latency += Math.max(-step, Math.min(step, audio.latencyRead - audio.latency));
    var heard = time - audio.latency;
    if (context.state !== 'running') {
      audio.placed = false;
    } else if (audio.placed) {
      var ease = kEase * Math.max(0, nowS - audio.easedAt);
      audio.correction -= Math.max(-ease, Math.min(ease, audio.correction));
      // Never past what the context has handed on to its output: a reading
      // that placed the clock later is taken back to that. Between steps the
      // clock runs on through the output's buffers, as their sound does.
      var rendered = time - audio.block;
      audio.correction = Math.min(audio.correction, rendered - nowS - audio.offset);
      heard = nowS + audio.offset + audio.correction;
    }
    audio.easedAt = nowS;
    audio.lastHeard = Math.max(audio.lastHeard, heard);
    return audio.lastHeard;
  };
  audio.stopCounting = function() {
    audio.carried += audio.cutHeard + (performance.now() - audio.countingMs) / 1000 - audio.heard();
    audio.countingMs = -1;
  };
  // Notes the context stopping behind our back, and our pause stopping the
  // clock; calls no C++, as it runs inside the sound layer's clock reads.
  audio.look = function() {
    var running = context.state === 'running';
    var nowMs = performance.now();
    if (running && !audio.wasRunning)
      audio.runningSinceMs = nowMs;
    audio.wasRunning = running;
    var gaveUp = audio.resuming && nowMs - audio.resumeAskedMs > kResumeWaitMs;
    if (running || gaveUp)
      audio.resuming = false;
    var counting = !running && audio.wanted && !audio.resuming;
    if (counting && audio.countingMs < 0) {
      audio.cutHeard = audio.heard();
      if (isNaN(audio.cutSeconds))
        audio.cutSeconds = audio.cutHeard + audio.carried;
      audio.countingMs = gaveUp ? audio.resumeAskedMs : nowMs;
    } else if (!running && !counting && audio.countingMs >= 0) {
      audio.stopCounting();
    }
  };
  // Seconds on the page clock: heard context time, or real time while the
  // context is stopped behind our back.
  audio.clock = function() {
    audio.look();
    if (audio.countingMs >= 0)
      return audio.cutHeard + audio.carried + (performance.now() - audio.countingMs) / 1000;
    return audio.heard() + audio.carried;
  };
  // Once the context runs again after it stopped behind our back, the sound
  // layer hears by how much later the buffers kept are heard.
  audio.settle = function() {
    audio.look();
    if (context.state !== 'running' || isNaN(audio.cutSeconds))
      return;
    if (audio.countingMs >= 0)
      audio.stopCounting();
    var cut = audio.cutSeconds;
    audio.cutSeconds = NaN;
    Module._webAudioRunsAgain(cut, audio.carried - (cut - audio.cutHeard));
  };
  audio.flush = function() {
    audio.sources.forEach(function(source) {
      source.onended = null;
      source.stop();
    });
    audio.sources = [];
    audio.nextTime = 0;
  };
  audio.feed = function() {
    audio.settle();
    if (context.state !== 'running') {
      audio.lastFeedMs = 0;
      return;
    }
    var nowMs = performance.now();
    var settling = nowMs - audio.runningSinceMs < kSettleMs;
    if (nowMs - audio.readMs >= (settling ? kSettleReadMs : kReadMs))
      audio.readOutput();
    if (audio.lastFeedMs > 0) {
      var late = kLateFactor * (nowMs - audio.lastFeedMs) / 1000;
      audio.leadSeconds = Math.min(kMaxLeadSeconds, Math.max(audio.leadSeconds, late));
    }
    audio.lastFeedMs = nowMs;
    var now = context.currentTime;
    if (audio.nextTime < now + 0.005)
      audio.nextTime = now + kStartSeconds;
    while (audio.nextTime < now + audio.leadSeconds) {
      var samples = Module._webAudioFill(audio.nextTime + audio.carried) >> 1;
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
  audio.readOutput();
  context.addEventListener('statechange', function() {
    audio.look();
    audio.readOutput();
    audio.settle();
  });
  if (audio.resuming)
    context.resume().catch(function() { audio.resuming = false; });
  setInterval(audio.feed, kFeedMs);
  return 1;
});

// The page clock in seconds: NaN without a context.
EM_JS(double, pageClockSeconds, (), {
  return Module.sandAudio ? Module.sandAudio.clock() : NaN;
});

// The page clock time the context stopped behind our back, while it has not
// run again; NaN otherwise.
EM_JS(double, cutSeconds, (), {
  var audio = Module.sandAudio;
  if (!audio)
    return NaN;
  audio.look();
  return audio.cutSeconds;
});

// Moves the moment the context stopped to `seconds`, if it has: a playback
// started meanwhile has had nothing scheduled before then.
EM_JS(void, moveCut, (double seconds), {
  var audio = Module.sandAudio;
  if (audio && !isNaN(audio.cutSeconds))
    audio.cutSeconds = seconds;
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
  audio.look();
  audio.wanted = running !== 0;
  audio.resuming = audio.wanted;
  audio.resumeAskedMs = performance.now();
  audio.look();
  var asked = running ? audio.context.resume() : audio.context.suspend();
  asked.catch(function() {
    if (running)
      audio.resuming = false;
  });
});

// clang-format on

int64_t secondsToUs(double seconds) {
  return std::llround(seconds * kMicrosPerSecond);
}

int64_t pageClockUs() {
  if (contextOpen) {
    const double seconds = pageClockSeconds();
    if (std::isfinite(seconds)) {
      return secondsToUs(seconds);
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

// Puts `stamp` at `at`, after the ones before it, dropping the oldest to
// make room (the buffers scheduled ahead are far fewer than the stamps).
void insertStamp(int at, const BufferStamp& stamp) {
  if (stampCount == kStampCount) {
    std::memmove(stamps, stamps + 1, sizeof(BufferStamp) * (at - 1));
    stamps[at - 1] = stamp;
    return;
  }
  std::memmove(stamps + at + 1, stamps + at, sizeof(BufferStamp) * (stampCount - at));
  stamps[at] = stamp;
  ++stampCount;
}

// The buffer heard when the context stopped at `cutUs`: the newest that had
// started by then (or the oldest).
int heardAtCut(int64_t cutUs) {
  int k = stampCount - 1;
  while (k > 0 && stamps[k].handedUs > cutUs) {
    --k;
  }
  return k;
}

// What of `stamp` was heard before `cutUs`.
BufferStamp heardBefore(BufferStamp stamp, int64_t cutUs) {
  stamp.lengthUs = std::clamp<int64_t>(cutUs - stamp.handedUs, 0, stamp.lengthUs);
  return stamp;
}

// The rest of `stamp` past its first `playedUs`, heard from `handedUs` on.
BufferStamp restOf(const BufferStamp& stamp, int64_t playedUs, int64_t handedUs) {
  BufferStamp rest = stamp;
  const PassPosition from = positionAt(stamp, stamp.handedUs + playedUs);
  rest.handedUs = handedUs;
  rest.startUs = from.us;
  rest.startPass = from.pass;
  rest.lengthUs = stamp.lengthUs - playedUs;
  rest.wrapUs = stamp.wrapUs > playedUs ? stamp.wrapUs - playedUs : -1;
  return rest;
}

}  // namespace

// The timer asks here for the buffer that starts playing at page clock time
// `startSeconds`.
extern "C" EMSCRIPTEN_KEEPALIVE StereoFrame* webAudioFill(double startSeconds) {
  if (deviceStream == nullptr) {
    std::memset(buffer, 0, sizeof buffer);
    return buffer;
  }
  addStamp(renderBuffer(*deviceStream, stamps[stampCount - 1], buffer, kDeviceFrames,
                        secondsToUs(startSeconds), deviceRate));
  return buffer;
}

// The context runs again after it stopped behind our back at page clock time
// `cutSeconds`; what it kept scheduled is heard `laterSeconds` later than
// stamped. Once the sound layer has carried the position on past what was
// heard, the music goes on from the position instead: what was scheduled
// goes, and the next buffer renders from there.
extern "C" EMSCRIPTEN_KEEPALIVE void webAudioRunsAgain(double cutSeconds, double laterSeconds) {
  if (deviceStream == nullptr) {
    return;
  }
  const int64_t cutUs = secondsToUs(cutSeconds);
  const int k = heardAtCut(cutUs);
  const BufferStamp heard = heardBefore(stamps[k], cutUs);
  if (stalledAt(heard, pageClockUs())) {
    flushContext();
    stamps[k] = heard;
    stampCount = k + 1;
    return;
  }
  const int64_t laterUs = secondsToUs(laterSeconds);
  for (int j = k + 1; j < stampCount; ++j) {
    stamps[j].handedUs += laterUs;
  }
  const BufferStamp rest =
      restOf(stamps[k], heard.lengthUs, std::max(cutUs, stamps[k].handedUs) + laterUs);
  stamps[k] = heard;
  if (rest.lengthUs > 0) {
    insertStamp(k + 1, rest);
  }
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
  moveCut(static_cast<double>(start.handedUs) / kMicrosPerSecond);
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

// The buffer playing at `nowUs` is the newest that has started. While the
// context is stopped behind our back, the latest heard is the one it stopped
// in, as far as it played.
StampPair outputStamps(FSOUND_STREAM&, int64_t nowUs) {
  const double cut = cutSeconds();
  if (std::isfinite(cut)) {
    const int64_t cutUs = secondsToUs(cut);
    const BufferStamp heard = heardBefore(stamps[heardAtCut(cutUs)], cutUs);
    return {heard, heard};
  }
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
