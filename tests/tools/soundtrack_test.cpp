// The committed music, 05reer06.ogg, decoded as the player decodes it: a
// seamless 56-bar loop at a safe level, with the strongest onset of every bar
// on the multiple of 2107 ms where the sand pulses, reproduced exactly by its
// generator, and played by the sound layer in step with the position it reports.
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_tuning.h"
#include "platform/sound.h"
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

// The whole file as 16-bit frames, left and right interleaved: what the sound
// layer hands the device at the file's own rate.
std::vector<int16_t> decodePcm16(const std::string& path) {
  std::vector<int16_t> samples;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0)
    return samples;
  char bytes[8192];
  int section = 0;
  for (long count; (count = ov_read(&file, bytes, sizeof bytes, 0, 2, 1, &section)) > 0;) {
    const size_t at = samples.size();
    samples.resize(at + count / sizeof(int16_t));
    std::memcpy(samples.data() + at, bytes, count);
  }
  ov_clear(&file);
  return samples;
}

// One look at playback: the frames the device had received, read just before
// and just after the position, so that both belong to the same moment.
struct Reading {
  int64_t receivedFrames;
  int32_t positionMs;
};

// Plays the committed track, looping, through SDL's disk driver, which writes
// every buffer the device receives to a file; `ioDelay` is the driver's pause
// per buffer in ms ("" for the pace of a real device).
class SoundtrackPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver_ = driver != nullptr ? driver : "";
    received_ = makeTempDir() + "/received.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", received_.c_str(), 1);
  }

  void TearDown() override {
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::filesystem::remove(received_);
  }

  FSOUND_STREAM* play(const char* ioDelay) {
    if (*ioDelay != '\0')
      setenv("SDL_DISKAUDIODELAY", ioDelay, 1);
    EXPECT_TRUE(FSOUND_Init(kRate, 32, 0));
    FSOUND_STREAM* stream =
        FSOUND_Stream_Open(dataPath("05reer06.ogg").c_str(), FSOUND_LOOP_NORMAL, 0, 0);
    EXPECT_NE(stream, nullptr);
    FSOUND_Stream_SetLoopCount(stream, -1);
    FSOUND_Stream_Play(0, stream);
    return stream;
  }

  int64_t receivedFrames() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(received_, error);
    return error ? 0 : int64_t(bytes / (2 * sizeof(int16_t)));
  }

  // Looks at playback about every 0.2 ms until `enough` says so or 60 s pass.
  template <typename Enough>
  std::vector<Reading> watch(FSOUND_STREAM* stream, Enough enough) {
    std::vector<Reading> readings;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      const int64_t before = receivedFrames();
      const int32_t positionMs = FSOUND_Stream_GetTime(stream);
      if (receivedFrames() == before)
        readings.push_back({before, positionMs});
      if (!readings.empty() && enough(readings.back()))
        break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    FSOUND_Stream_Stop(stream);
    SDL_Quit();  // closes the file
    return readings;
  }

  // Everything the device received, 16-bit frames interleaved.
  std::vector<int16_t> receivedSamples() const {
    const std::string bytes = readFile(received_);
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
  }

 private:
  std::string savedDriver_;
  std::string received_;
};

// Frames of silence the device played before the track began; the track
// opens on a downbeat, loud from its first frame.
int64_t leadInFrames(const std::vector<int16_t>& received) {
  const auto first =
      std::find_if(received.begin(), received.end(), [](int16_t s) { return s != 0; });
  return (first - received.begin()) / 2;
}

// SDL's 1.2 compatibility layer hands the sound layer's buffers to the
// driver two at a time.
const int64_t kDeviceBufferFrames = 2 * deviceBufferFrames();

// Every position lies within one device buffer of the track frames the device
// had received at that moment, counted within the current pass of the loop.
void expectPositionFollowsTheDevice(const std::vector<Reading>& readings, int64_t leadIn,
                                    int64_t trackFrames) {
  const int64_t slack = kRate / 1000 + 1;  // the position is in whole ms
  for (const Reading& reading : readings) {
    const int64_t played = std::max<int64_t>(0, reading.receivedFrames - leadIn);
    int64_t apart = played - std::llround(reading.positionMs * (kRate / 1000.0));
    apart -= trackFrames * std::llround(double(apart) / double(trackFrames));
    ASSERT_LE(std::llabs(apart), kDeviceBufferFrames + slack)
        << "position " << reading.positionMs << " ms with " << played << " frames played";
  }
}

// The device received `frames` frames of the track from `at` on, as decoded.
void expectReceivedTrackStart(const std::vector<int16_t>& received, int64_t at,
                              const std::vector<int16_t>& track, int64_t frames) {
  ASSERT_LE(size_t(2 * (at + frames)), received.size());
  EXPECT_TRUE(std::equal(track.begin(), track.begin() + 2 * frames, received.begin() + 2 * at));
}

TEST_F(SoundtrackPlaybackTest, DeviceReceivesTheTrackWhileThePositionKeepsUp) {
  constexpr int64_t kCompared = 2 * kRate;
  FSOUND_STREAM* stream = play("");
  const std::vector<Reading> readings =
      watch(stream, [](const Reading& r) { return r.positionMs > 2500; });
  const std::vector<int16_t> received = receivedSamples();
  const std::vector<int16_t> track = decodePcm16(dataPath("05reer06.ogg"));
  const int64_t leadIn = leadInFrames(received);
  ASSERT_LT(leadIn, kRate / 2);

  expectReceivedTrackStart(received, leadIn, track, kCompared);
  expectPositionFollowsTheDevice(readings, leadIn, int64_t(track.size() / 2));
}

// With a pause of 1 ms per buffer the driver plays some twenty times faster
// than real time, so the loop comes round within seconds.
TEST_F(SoundtrackPlaybackTest, PositionWrapsToTheStartWhenTheLoopComesRound) {
  const std::vector<int16_t> track = decodePcm16(dataPath("05reer06.ogg"));
  const int64_t trackFrames = int64_t(track.size() / 2);
  const int64_t wellIntoSecondPass = trackFrames + 2 * kRate + kRate / 2;
  FSOUND_STREAM* stream = play("1");
  const std::vector<Reading> readings =
      watch(stream, [&](const Reading& r) { return r.receivedFrames > wellIntoSecondPass; });
  const std::vector<int16_t> received = receivedSamples();
  const int64_t leadIn = leadInFrames(received);
  ASSERT_LT(leadIn, kRate / 2);

  int wraps = 0;
  for (size_t i = 1; i < readings.size(); ++i) {
    if (readings[i].positionMs >= readings[i - 1].positionMs)
      continue;
    ++wraps;
    EXPECT_GT(readings[i - 1].positionMs, kLoopBars * kBarMs - 2000);
    EXPECT_LT(readings[i].positionMs, 2000);
  }
  EXPECT_EQ(wraps, 1);
  expectPositionFollowsTheDevice(readings, leadIn, trackFrames);
  // The second pass follows the first without a gap.
  expectReceivedTrackStart(received, leadIn + trackFrames, track, 2 * kRate);
}

}  // namespace
