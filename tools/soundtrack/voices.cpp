// voices.cpp -- kick, snare, hats, crash, riser, bass, pad, arpeggio pluck and
// lead, each synthesised from saws, sines, noise and a filter.
#include "tools/soundtrack/voices.h"

#include <array>

namespace {

constexpr double kEdgeSeconds = 0.005;  // every note fades out over its last 5 ms

// Calls frame(t, left, right) for each frame of a note that starts at
// `start` and lasts `length` frames, adding what it writes into `out`.
template <typename Frame>
void emitStereo(StereoBuffer& out, int64_t start, int64_t length, Frame frame) {
  const int64_t end = std::min(start + length, out.frames());
  const double fadeFrames = kEdgeSeconds * kSampleRate;
  for (int64_t i = start; i < end; ++i) {
    const int64_t n = i - start;
    double left = 0.0, right = 0.0;
    frame(double(n) / kSampleRate, left, right);
    const double edge = std::min(1.0, double(length - n) / fadeFrames);
    out.left[i] += float(left * edge);
    out.right[i] += float(right * edge);
  }
}

// As emitStereo for a mono voice placed at `pan` (-1 .. 1, equal power).
template <typename Sample>
void emitMono(StereoBuffer& out, int64_t start, int64_t length, double pan, Sample sample) {
  const double leftGain = std::sqrt(1.0 - pan);
  const double rightGain = std::sqrt(1.0 + pan);
  emitStereo(out, start, length, [&](double t, double& left, double& right) {
    const double value = sample(t);
    left = value * leftGain;
    right = value * rightGain;
  });
}

// A sine that falls from 160 Hz to 45 Hz in a few tens of ms, with a tick of
// noise on top, gently saturated. Starts at phase 0, so it opens without a click.
void kick(const Note& note, int64_t start, uint32_t seed, StereoBuffer& out) {
  SineOsc body;
  Random noise(seed);
  emitMono(out, start, secondsToSamples(0.6), 0.0, [&](double t) {
    const double hz = 45.0 + 115.0 * std::exp(-t / 0.03);
    const double tone = body.next(hz) * std::exp(-t / 0.2);
    const double click = 0.25 * noise.bipolar() * std::exp(-t / 0.0015);
    return note.velocity * std::tanh(1.8 * (tone + click)) / std::tanh(1.8);
  });
}

// A clap: three quick bursts of band-passed noise, then a short tail, over a
// low tone that gives it a body.
void snare(const Note& note, int64_t start, uint32_t seed, StereoBuffer& out) {
  SineOsc body;
  Random noise(seed);
  Svf filter;
  emitMono(out, start, secondsToSamples(0.45), note.pan, [&](double t) {
    const double burst =
        t < 0.024 ? std::exp(-std::fmod(t, 0.008) / 0.0025) : std::exp(-(t - 0.024) / 0.12);
    filter.process(noise.bipolar(), 1500.0, 0.7);
    const double hiss = (filter.band + 0.4 * filter.high) * burst;
    const double tone = 0.5 * body.next(185.0) * std::exp(-t / 0.045);
    return note.velocity * (hiss + tone);
  });
}

// High-passed noise; `decaySeconds` tells the closed hat from the open one.
void hat(const Note& note, int64_t start, uint32_t seed, double decaySeconds, StereoBuffer& out) {
  Random noise(seed);
  Svf filter;
  emitMono(out, start, secondsToSamples(6.0 * decaySeconds), note.pan, [&](double t) {
    filter.process(noise.bipolar(), 7000.0, 0.8);
    return note.velocity * filter.high * std::exp(-t / decaySeconds);
  });
}

// Wide bright noise, a different stream on each side; louder accents ring longer.
void crash(const Note& note, int64_t start, uint32_t seed, StereoBuffer& out) {
  const double decay = 0.3 + 1.2 * (note.velocity - 0.35) / 0.65;
  Random noiseLeft(seed), noiseRight(seed ^ 0x9E3779B9u);
  Svf filterLeft, filterRight;
  emitStereo(out, start, secondsToSamples(5.0 * decay), [&](double t, double& left, double& right) {
    const double envelope = note.velocity * smoothRise(t, 0.002) * std::exp(-t / decay);
    filterLeft.process(noiseLeft.bipolar(), 4500.0, 0.7);
    filterRight.process(noiseRight.bipolar(), 4500.0, 0.7);
    left = envelope * filterLeft.high;
    right = envelope * filterRight.high;
  });
}

// A short bright chord hit that marks the downbeat: two saws through a
// low-pass that closes within a tenth of a second.
void stab(const Note& note, int64_t start, StereoBuffer& out) {
  const double hz = midiToHz(note.pitch);
  Saw a, b;
  b.phase = 0.5;
  Svf filter;
  emitMono(out, start, secondsToSamples(0.4), note.pan, [&](double t) {
    const double tone = 0.5 * (a.next(hz * cents(-8.0)) + b.next(hz * cents(8.0)));
    filter.process(tone, 300.0 + 3500.0 * std::exp(-t / 0.05), 1.2);
    return note.velocity * smoothRise(t, 0.001) * std::exp(-t / 0.09) * filter.low;
  });
}

// Noise swept upward through a band-pass over the whole gate, swelling into
// the next downbeat and stopping just before it.
void riser(const Note& note, int64_t start, int64_t gate, uint32_t seed, StereoBuffer& out) {
  const double seconds = double(gate) / kSampleRate;
  Random noise(seed);
  Svf filter;
  emitMono(out, start, gate, 0.0, [&](double t) {
    const double x = t / seconds;
    filter.process(noise.bipolar(), 300.0 * std::pow(7000.0 / 300.0, x), 2.0);
    return note.velocity * x * x * filter.band;
  });
}

// A saw through a low-pass that snaps shut, over a sine an octave down.
void bass(const Note& note, int64_t start, int64_t gate, StereoBuffer& out) {
  const double hz = midiToHz(note.pitch);
  const double held = double(gate) / kSampleRate;
  constexpr double kRelease = 0.03;
  Saw saw;
  SineOsc sub;
  Svf filter;
  emitMono(out, start, gate + secondsToSamples(kRelease), 0.0, [&](double t) {
    filter.process(saw.next(hz), 140.0 + 1600.0 * note.velocity * std::exp(-t / 0.09), 1.3);
    const double level = (0.75 + 0.25 * std::exp(-t / 0.15)) * smoothRise(t, 0.003) *
                         releaseAfter(t, held, kRelease);
    return note.velocity * level * (0.7 * filter.low + 0.6 * sub.next(hz / 2.0));
  });
}

// Three detuned saws on each side, slow to swell and slow to fade; the
// mixer filters and pumps all pads together.
void pad(const Note& note, int64_t start, int64_t gate, uint32_t seed, StereoBuffer& out) {
  constexpr std::array<double, 3> kDetuneLeft = {-11.0, -2.0, 8.0};  // cents
  constexpr std::array<double, 3> kDetuneRight = {-6.0, 3.0, 12.0};
  constexpr double kAttack = 0.35, kRelease = 0.9;
  const double hz = midiToHz(note.pitch);
  const double held = double(gate) / kSampleRate;
  Random phases(seed);
  std::array<Saw, 3> left, right;
  for (int i = 0; i < 3; ++i) {
    left[i].phase = phases.unit();
    right[i].phase = phases.unit();
  }
  emitStereo(out, start, gate + secondsToSamples(kRelease),
             [&](double t, double& outLeft, double& outRight) {
               const double level =
                   note.velocity * smoothRise(t, kAttack) * releaseAfter(t, held, kRelease) / 3.0;
               for (int i = 0; i < 3; ++i) {
                 outLeft += level * left[i].next(hz * cents(kDetuneLeft[i]));
                 outRight += level * right[i].next(hz * cents(kDetuneRight[i]));
               }
             });
}

// Two slightly detuned saws with a filter that opens on the attack and
// closes fast: a short pluck whatever the gate.
void arpPluck(const Note& note, int64_t start, StereoBuffer& out) {
  const double hz = midiToHz(note.pitch);
  Saw a, b;
  b.phase = 0.5;
  Svf filter;
  emitMono(out, start, secondsToSamples(0.5), note.pan, [&](double t) {
    const double tone = 0.5 * (a.next(hz * cents(-5.0)) + b.next(hz * cents(5.0)));
    filter.process(tone, 350.0 + 4500.0 * note.velocity * std::exp(-t / 0.06), 2.0);
    return note.velocity * smoothRise(t, 0.001) * std::exp(-t / 0.16) * filter.low;
  });
}

// Two saws a few cents apart and one an octave down, with a vibrato that
// creeps in on long notes.
void lead(const Note& note, int64_t start, int64_t gate, StereoBuffer& out) {
  constexpr double kRelease = 0.15;
  const double hz = midiToHz(note.pitch);
  const double held = double(gate) / kSampleRate;
  Saw a, b, low;
  b.phase = 0.33;
  Svf filter;
  emitMono(out, start, gate + secondsToSamples(kRelease), 0.0, [&](double t) {
    const double vibrato = cents(15.0 * smoothRise(t - 0.2, 0.3) * std::sin(2.0 * kPi * 5.3 * t));
    const double f = hz * vibrato;
    const double tone =
        0.4 * (a.next(f * cents(-7.0)) + b.next(f * cents(7.0))) + 0.25 * low.next(f / 2.0);
    filter.process(tone, 1800.0 + 2200.0 * std::exp(-t / 0.2), 1.0);
    return note.velocity * smoothRise(t, 0.01) * releaseAfter(t, held, kRelease) * filter.low;
  });
}

}  // namespace

void renderNote(const Note& note, int64_t start, int64_t gate, uint32_t seed, StereoBuffer& out) {
  switch (note.voice) {
    case Voice::Kick:
      return kick(note, start, seed, out);
    case Voice::Snare:
      return snare(note, start, seed, out);
    case Voice::ClosedHat:
      return hat(note, start, seed, 0.025, out);
    case Voice::OpenHat:
      return hat(note, start, seed, 0.16, out);
    case Voice::Crash:
      return crash(note, start, seed, out);
    case Voice::Stab:
      return stab(note, start, out);
    case Voice::Riser:
      return riser(note, start, gate, seed, out);
    case Voice::Bass:
      return bass(note, start, gate, out);
    case Voice::Pad:
      return pad(note, start, gate, seed, out);
    case Voice::Arp:
      return arpPluck(note, start, out);
    case Voice::Lead:
      return lead(note, start, gate, out);
  }
}
