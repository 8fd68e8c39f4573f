// The committed music, 05reer06.ogg, decoded as the player decodes it: a
// seamless 56-bar loop at a safe level, with the strongest onset of every bar
// on the multiple of 2107 ms where the sand pulses, and reproduced exactly by
// its generator.
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

constexpr int kRate = 44100;
constexpr double kBarMs = 2107.0;
constexpr int kLoopBars = 56;

struct Track {
  int rate = 0;
  int channels = 0;
  int64_t declaredFrames = -1;  // what the stream's last granule position says
  std::vector<float> left, right;

  int64_t frames() const { return int64_t(left.size()); }
};

Track decode(const std::string& path) {
  Track track;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0)
    return track;
  const vorbis_info* info = ov_info(&file, -1);
  track.rate = int(info->rate);
  track.channels = info->channels;
  track.declaredFrames = ov_pcm_total(&file, -1);
  float** pcm = nullptr;
  int section = 0;
  for (long count; (count = ov_read_float(&file, &pcm, 4096, &section)) > 0;) {
    track.left.insert(track.left.end(), pcm[0], pcm[0] + count);
    track.right.insert(track.right.end(), pcm[track.channels - 1], pcm[track.channels - 1] + count);
  }
  ov_clear(&file);
  return track;
}

const Track& committedTrack() {
  static const Track track = decode(dataPath("05reer06.ogg"));
  return track;
}

double framesToMs(double frames) {
  return frames * 1000.0 / kRate;
}

// First frame of bar `bar`: the nearest frame to its multiple of 2107 ms.
int64_t barFrame(int bar) {
  return std::llround(bar * kBarMs * kRate / 1000.0);
}

double toDbfs(double amplitude) {
  return 20.0 * std::log10(amplitude);
}

TEST(SoundtrackTest, HoldsExactlyFiftySixBarsOfStereoAt44100Hz) {
  const Track& track = committedTrack();
  ASSERT_EQ(track.rate, kRate);
  ASSERT_EQ(track.channels, 2);
  EXPECT_EQ(track.frames(), track.declaredFrames);
  EXPECT_NEAR(framesToMs(double(track.frames())), kLoopBars * kBarMs, 2.0);
}

TEST(SoundtrackTest, PeaksBelowMinusOneDbfsAndGroovesAtAModerateLevel) {
  const Track& track = committedTrack();
  ASSERT_GT(track.frames(), barFrame(44));
  float peak = 0.0f;
  for (int64_t i = 0; i < track.frames(); ++i) {
    peak = std::max({peak, std::fabs(track.left[i]), std::fabs(track.right[i])});
  }
  EXPECT_LE(toDbfs(peak), -1.0);

  double sumSquares = 0.0;
  for (int64_t i = barFrame(4); i < barFrame(44); ++i) {
    sumSquares += double(track.left[i]) * track.left[i] + double(track.right[i]) * track.right[i];
  }
  const double grooveRms = std::sqrt(sumSquares / (2.0 * double(barFrame(44) - barFrame(4))));
  EXPECT_GE(toDbfs(grooveRms), -20.0);
  EXPECT_LE(toDbfs(grooveRms), -12.0);
}

// Onset strength at every frame: the energy of the next 10 ms less that of
// the 10 ms before. It peaks where a loud sound starts.
std::vector<double> onsetStrength(const Track& track) {
  constexpr int64_t kWindow = kRate / 100;
  std::vector<double> energyBefore(track.frames() + 1, 0.0);  // running sum of squares
  for (int64_t i = 0; i < track.frames(); ++i) {
    const double mono = 0.5 * (double(track.left[i]) + track.right[i]);
    energyBefore[i + 1] = energyBefore[i] + mono * mono;
  }
  std::vector<double> strength(track.frames(), 0.0);
  for (int64_t i = kWindow; i + kWindow <= track.frames(); ++i) {
    strength[i] = (energyBefore[i + kWindow] - energyBefore[i]) -
                  (energyBefore[i] - energyBefore[i - kWindow]);
  }
  return strength;
}

TEST(SoundtrackTest, EveryGrooveBarHasItsStrongestOnsetOnItsDownbeat) {
  const Track& track = committedTrack();
  ASSERT_GT(track.frames(), barFrame(44));
  const std::vector<double> strength = onsetStrength(track);
  // Each bar's search runs from 100 ms before its downbeat to 100 ms before
  // the next, so it takes in the fill that leads into the next bar too.
  const int64_t lead = kRate / 10;
  for (int bar = 4; bar < 44; ++bar) {
    const auto from = strength.begin() + (barFrame(bar) - lead);
    const auto to = strength.begin() + (barFrame(bar + 1) - lead);
    const int64_t strongest = std::max_element(from, to) - strength.begin();
    EXPECT_NEAR(framesToMs(double(strongest - barFrame(bar))), 0.0, 10.0) << "bar " << bar;
  }
}

TEST(SoundtrackTest, WrapsFromItsLastFrameToItsFirstWithoutAClick) {
  const Track& track = committedTrack();
  ASSERT_GT(track.frames(), kRate);
  // The largest step between neighbouring frames within 50 ms either side of the wrap.
  const int64_t near = kRate / 20;
  const int64_t last = track.frames() - 1;
  for (const std::vector<float>* channel : {&track.left, &track.right}) {
    const std::vector<float>& x = *channel;
    float largestStep = 0.0f;
    for (int64_t i = 1; i < near; ++i) {
      largestStep = std::max(
          {largestStep, std::fabs(x[i] - x[i - 1]), std::fabs(x[last - i + 1] - x[last - i])});
    }
    EXPECT_LE(std::fabs(x[0] - x[last]), largestStep);
  }
}

TEST(SoundtrackTest, GeneratorReproducesTheCommittedFile) {
  const std::string output = makeTempDir() + "/05reer06.ogg";
  ProcessOptions options;
  options.timeoutSeconds = 300;
  const ProcessResult run = runProcess({SOUNDTRACK_PATH, output}, options);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  EXPECT_TRUE(readFile(output) == readFile(dataPath("05reer06.ogg")));
  const Track track = decode(output);
  const Track& committed = committedTrack();
  ASSERT_EQ(track.frames(), committed.frames());
  EXPECT_TRUE(track.left == committed.left);
  EXPECT_TRUE(track.right == committed.right);
}

}  // namespace
