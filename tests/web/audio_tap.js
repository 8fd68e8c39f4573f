// Put into a page before its own scripts (page_test.mjs): whatever the page
// connects to an audio context's output goes through a tap, an AudioWorklet
// on the audio thread that records what is played (mono) with the context
// frame it plays at, however busy the page's thread is. Then the page can
// tell the runs of silence in what was played (tapGaps) and where in the
// music a moment of it lies (tapWindows, after tapTrack).
(() => {
  const kChunkFrames = 4096;  // per message from the audio thread
  const processor = `registerProcessor('tap', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.chunk = new Float32Array(${kChunkFrames});
      this.filled = 0;
      this.at = 0;
    }
    process(inputs) {
      const input = inputs[0];  // no channels while nothing plays into it
      if (this.filled === 0) this.at = currentFrame;
      for (let i = 0; i < 128; ++i) {
        let sum = 0;
        for (const channel of input) sum += channel[i];
        this.chunk[this.filled + i] = input.length ? sum / input.length : 0;
      }
      this.filled += 128;
      if (this.filled === this.chunk.length) {
        this.port.postMessage({at: this.at, samples: this.chunk}, [this.chunk.buffer]);
        this.chunk = new Float32Array(${kChunkFrames});
        this.filled = 0;
      }
      return true;
    }
  });`;
  const connect = AudioNode.prototype.connect;
  const chunks = [];
  let track = null;

  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(target instanceof AudioDestinationNode) || this.tapPath) return connect.call(this, target, ...rest);
    const context = target.context;
    if (!context.tapInput) {
      context.tapInput = new GainNode(context);
      context.tapInput.tapPath = true;
      connect.call(context.tapInput, target);
      const url = URL.createObjectURL(new Blob([processor], {type: 'text/javascript'}));
      context.audioWorklet.addModule(url).then(() => {
        const tap = new AudioWorkletNode(context, 'tap');
        tap.tapPath = true;
        tap.port.onmessage = (event) => chunks.push(event.data);
        connect.call(context.tapInput, tap);
        connect.call(tap, target);  // silent: keeps the tap pulled
      });
    }
    return connect.call(this, context.tapInput, ...rest);
  };

  // The recording from context frame `from` on, as far as it goes.
  function recorded(from) {
    const kept = chunks.filter((chunk) => chunk.at + chunk.samples.length > from);
    if (!kept.length) return new Float32Array(0);
    const first = Math.max(from, kept[0].at);
    const out = new Float32Array(kept[kept.length - 1].at + kChunkFrames - first);
    for (const chunk of kept) {
      const at = chunk.at - first;
      out.set(at >= 0 ? chunk.samples : chunk.samples.subarray(-at), Math.max(at, 0));
    }
    return out;
  }

  // What was recorded from `fromSeconds` of the context's time on: its
  // length in seconds, and each run of 128 frames or more of digital
  // silence after the first sound, as [start, length] in seconds.
  window.tapGaps = (context, fromSeconds) => {
    const rate = context.sampleRate;
    const samples = recorded(Math.round(fromSeconds * rate));
    const gaps = [];
    let sounding = false;
    let run = 0;
    for (let i = 0; i <= samples.length; ++i) {
      if (i < samples.length && samples[i] === 0) {
        ++run;
        continue;
      }
      if (sounding && run >= 128 && i < samples.length) gaps.push([fromSeconds + (i - run) / rate, run / rate]);
      sounding = true;
      run = 0;
    }
    return {seconds: samples.length / rate, gaps};
  };

  // The music file decoded at the context's rate, for tapWindows.
  window.tapTrack = async (context, url) => {
    const bytes = await (await fetch(url)).arrayBuffer();
    const decoded = await new OfflineAudioContext(1, 1, context.sampleRate).decodeAudioData(bytes);
    const mono = new Float32Array(decoded.length);
    for (let c = 0; c < decoded.numberOfChannels; ++c) {
      const data = decoded.getChannelData(c);
      for (let i = 0; i < mono.length; ++i) mono[i] += data[i] / decoded.numberOfChannels;
    }
    track = mono;
  };

  // What the tap heard from context time `seconds` on (`frames` of it, or
  // fewer when it has not heard so much yet), and the track from `fromMs`
  // for `frames` more than `spanMs`: the page's thread only copies them out,
  // since a search on it would hold the page up as long as a long task.
  window.tapWindows = (context, seconds, frames, fromMs, spanMs) => {
    const rate = context.sampleRate;
    const from = Math.max(0, Math.round((fromMs / 1000) * rate));
    return {
      heard: Array.from(recorded(Math.round(seconds * rate)).subarray(0, frames)),
      track: Array.from(track.subarray(from, from + frames + Math.round((spanMs / 1000) * rate))),
      trackFromMs: (from / rate) * 1000,
      rate,
    };
  };
})();
