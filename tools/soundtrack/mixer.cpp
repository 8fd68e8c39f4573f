// mixer.cpp -- voice levels and sends, the pad filter, the kick's pump, a
// ping-pong echo, a reverb and the final level.
#include "tools/soundtrack/mixer.h"

#include <array>

#include "tools/soundtrack/voices.h"

namespace {

constexpr int kPasses = 2;

// Where each voice goes: its level in the mix, how deep the kick pumps it
// (0 none, 1 to silence) and how much of it goes to the echo and the reverb.
struct Route {
  Voice voice;
  float level;
  float pump;
  float echoSend;
  float reverbSend;
};

// clang-format off
const Route kRoutes[] = {
    // voice           level  pump   echo   reverb
    {Voice::Kick,      0.75f, 0.0f,  0.0f,  0.0f},
    {Voice::Snare,     0.75f, 0.0f,  0.0f,  0.2f},
    {Voice::ClosedHat, 0.45f, 0.0f,  0.0f,  0.05f},
    {Voice::OpenHat,   0.3f,  0.0f,  0.0f,  0.1f},
    {Voice::Crash,     0.26f, 0.0f,  0.0f,  0.2f},
    {Voice::Stab,      0.7f,  0.0f,  0.15f, 0.3f},
    {Voice::Riser,     0.2f,  0.0f,  0.2f,  0.3f},
    {Voice::Bass,      0.35f, 0.8f,  0.0f,  0.0f},
    {Voice::Pad,       0.21f, 0.6f,  0.0f,  0.3f},
    {Voice::Arp,       0.3f,  0.3f,  0.4f,  0.2f},
    {Voice::Lead,      0.34f, 0.0f,  0.3f,  0.25f},
};
// clang-format on

// Seeds differ from note to note but not from pass to pass.
uint32_t seedOf(size_t noteIndex) {
  return 0x9E3779B9u * uint32_t(noteIndex + 1) ^ 0x05EE0605u;
}

int64_t passStart(int pass) {
  return pass * kLoopSamples;
}

void renderVoice(const std::vector<Note>& score, Voice voice, StereoBuffer& out) {
  for (int pass = 0; pass < kPasses; ++pass) {
    for (size_t i = 0; i < score.size(); ++i) {
      const Note& note = score[i];
      if (note.voice != voice)
        continue;
      const int64_t start = stepToSample(note.step);
      const int64_t gate = stepToSample(note.step + note.length) - start;
      renderNote(note, passStart(pass) + start, gate, seedOf(i), out);
    }
  }
}

// How far the kick ducks the pumped voices, 0 .. 1 per frame: a dip within
// 4 ms of every kick that recovers over a beat.
std::vector<float> kickPump(const std::vector<Note>& score, int64_t frames) {
  std::vector<float> duck(frames, 0.0f);
  const int64_t attack = secondsToSamples(0.004);
  const int64_t length = secondsToSamples(0.6);
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const Note& note : score) {
      if (note.voice != Voice::Kick)
        continue;
      const int64_t start = passStart(pass) + stepToSample(note.step);
      for (int64_t n = 0; n < length && start + n < frames; ++n) {
        const double amount =
            n < attack ? double(n) / attack : std::exp(-double(n - attack) / kSampleRate / 0.09);
        duck[start + n] = std::max(duck[start + n], float(amount));
      }
    }
  }
  return duck;
}

// Pads through one low-pass whose cut-off follows the arrangement.
void filterPads(StereoBuffer& pads) {
  Svf left, right;
  for (int64_t i = 0; i < pads.frames(); ++i) {
    const double cutoff = padCutoffHz(double(i % kLoopSamples) / kSamplesPerBar);
    left.process(pads.left[i], cutoff, 0.8);
    right.process(pads.right[i], cutoff, 0.8);
    pads.left[i] = float(left.low);
    pads.right[i] = float(right.low);
  }
}

// Echo a dotted eighth apart, bouncing left and right, darker with each repeat.
void applyPingPongEcho(StereoBuffer& signal) {
  constexpr double kFeedback = 0.42, kDamping = 0.35;
  const int64_t delay = stepToSample(3);
  std::vector<float> lineLeft(delay), lineRight(delay);
  double dampLeft = 0.0, dampRight = 0.0;
  for (int64_t i = 0, j = 0; i < signal.frames(); ++i, j = (j + 1) % delay) {
    const double echoLeft = lineLeft[j], echoRight = lineRight[j];
    dampLeft += (1.0 - kDamping) * (echoLeft - dampLeft);
    dampRight += (1.0 - kDamping) * (echoRight - dampRight);
    const double input = 0.5 * (signal.left[i] + signal.right[i]);
    lineLeft[j] = float(input + kFeedback * dampRight);
    lineRight[j] = float(kFeedback * dampLeft);
    signal.left[i] = float(echoLeft);
    signal.right[i] = float(echoRight);
  }
}

// Eight damped combs into four all-passes on each side, the right side's
// delays a little longer than the left's for width.
struct Reverb {
  struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0.0f;
    float process(float input) {
      constexpr float kFeedback = 0.86f, kDamp = 0.3f;
      const float output = line[at];
      store = output * (1.0f - kDamp) + store * kDamp;
      line[at] = input + store * kFeedback;
      at = (at + 1) % line.size();
      return output;
    }
  };
  struct Allpass {
    std::vector<float> line;
    size_t at = 0;
    float process(float input) {
      const float delayed = line[at];
      line[at] = input + delayed * 0.5f;
      at = (at + 1) % line.size();
      return delayed - input;
    }
  };
  static constexpr std::array<int, 8> kCombFrames = {1116, 1188, 1277, 1356,
                                                     1422, 1491, 1557, 1617};
  static constexpr std::array<int, 4> kAllpassFrames = {556, 441, 341, 225};

  std::array<Comb, 8> combs;
  std::array<Allpass, 4> allpasses;

  explicit Reverb(int spread) {
    for (size_t i = 0; i < combs.size(); ++i)
      combs[i].line.assign(kCombFrames[i] + spread, 0.0f);
    for (size_t i = 0; i < allpasses.size(); ++i) {
      allpasses[i].line.assign(kAllpassFrames[i] + spread, 0.0f);
    }
  }
  float process(float input) {
    float sum = 0.0f;
    for (Comb& comb : combs)
      sum += comb.process(input);
    for (Allpass& allpass : allpasses)
      sum = allpass.process(sum);
    return sum;
  }
};

void applyReverb(StereoBuffer& signal) {
  constexpr float kInputGain = 0.015f, kWetGain = 3.0f;
  Reverb left(0), right(23);
  for (int64_t i = 0; i < signal.frames(); ++i) {
    const float input = kInputGain * (signal.left[i] + signal.right[i]);
    signal.left[i] = kWetGain * left.process(input);
    signal.right[i] = kWetGain * right.process(input);
  }
}

void addScaled(StereoBuffer& to, const StereoBuffer& from, float gain) {
  for (int64_t i = 0; i < to.frames(); ++i) {
    to.left[i] += gain * from.left[i];
    to.right[i] += gain * from.right[i];
  }
}

// Removes the DC and sub-sonic rumble the saturated kick leaves behind.
void highPass20Hz(StereoBuffer& signal) {
  const double a = std::exp(-2.0 * kPi * 20.0 / kSampleRate);
  double lastInLeft = 0, lastOutLeft = 0, lastInRight = 0, lastOutRight = 0;
  for (int64_t i = 0; i < signal.frames(); ++i) {
    lastOutLeft = a * (lastOutLeft + signal.left[i] - lastInLeft);
    lastInLeft = signal.left[i];
    lastOutRight = a * (lastOutRight + signal.right[i] - lastInRight);
    lastInRight = signal.right[i];
    signal.left[i] = float(lastOutLeft);
    signal.right[i] = float(lastOutRight);
  }
}

// The last pass, scaled so that its loudest sample sits at kPeakDbfs.
StereoBuffer lastPassAtPeak(const StereoBuffer& mix) {
  StereoBuffer loop(kLoopSamples);
  const int64_t from = passStart(kPasses - 1);
  std::copy(mix.left.begin() + from, mix.left.begin() + from + kLoopSamples, loop.left.begin());
  std::copy(mix.right.begin() + from, mix.right.begin() + from + kLoopSamples, loop.right.begin());
  float peak = 0.0f;
  for (int64_t i = 0; i < kLoopSamples; ++i) {
    peak = std::max({peak, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
  }
  const float gain = float(std::pow(10.0, kPeakDbfs / 20.0) / peak);
  for (int64_t i = 0; i < kLoopSamples; ++i) {
    loop.left[i] *= gain;
    loop.right[i] *= gain;
  }
  return loop;
}

}  // namespace

StereoBuffer renderLoop(const std::vector<Note>& score) {
  const int64_t frames = kPasses * kLoopSamples;
  const std::vector<float> duck = kickPump(score, frames);
  StereoBuffer mix(frames), echoSend(frames), reverbSend(frames);
  for (const Route& route : kRoutes) {
    StereoBuffer voice(frames);
    renderVoice(score, route.voice, voice);
    if (route.voice == Voice::Pad)
      filterPads(voice);
    for (int64_t i = 0; i < frames; ++i) {
      const float gain = route.level * (1.0f - route.pump * duck[i]);
      voice.left[i] *= gain;
      voice.right[i] *= gain;
    }
    addScaled(mix, voice, 1.0f);
    addScaled(echoSend, voice, route.echoSend);
    addScaled(reverbSend, voice, route.reverbSend);
  }
  applyPingPongEcho(echoSend);
  addScaled(mix, echoSend, 1.0f);
  addScaled(reverbSend, echoSend, 0.3f);
  applyReverb(reverbSend);
  addScaled(mix, reverbSend, 1.0f);
  highPass20Hz(mix);
  return lastPassAtPeak(mix);
}
