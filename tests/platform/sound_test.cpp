// The FSOUND_* calls over real SDL audio drivers: the null stream, the
// position while playing through a real-time device and without any device,
// and the samples the device receives.
#include "platform/sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "app/demo.h"
#include "platform/sound/playback_clock.h"
#include "tests/platform/vorbis_fixture.h"
#include "tests/support/files.h"

namespace {

constexpr int kRate = 44100;
constexpr long kTrackFrames = kRate;  // one second
constexpr int kTrackMs = 1000;
constexpr int kDeviceBufferMs = 23;  // 1024 frames at 44100 Hz

// Sends standard output and standard error to files while it lives.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& dir) : path_(dir + "/output.txt") {
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
    dup2(file, 2);
    close(file);
  }
  ~CapturedOutput() { restore(); }

  std::string text() {
    restore();
    return readFile(path_);
  }

 private:
  void restore() {
    if (savedOut_ < 0) {
      return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    savedOut_ = savedErr_ = -1;
  }

  std::string path_;
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// One change of the reported position and when it was seen.
struct Change {
  int64_t sinceStartUs;
  int32_t ms;
};

// Asks for the position as fast as it can for `durationMs` and keeps each
// change. The time is read after the position, so a test thread preempted in
// between sees the position too early, never too late.
std::vector<Change> watchPosition(FSOUND_STREAM* stream, int64_t startUs, int durationMs) {
  std::vector<Change> changes;
  int32_t last = -1;
  for (int64_t now = startUs; now - startUs < durationMs * 1000;) {
    const int32_t ms = FSOUND_Stream_GetTime(stream);
    now = monotonicMicros();
    if (ms != last) {
      changes.push_back({now - startUs, ms});
      last = ms;
    }
  }
  return changes;
}

// The position a looping one-second track reports over 1.8 seconds:
// smooth, never ahead of the wall clock, never backwards except at the single
// restart, which comes near the end of the track.
void expectSmoothLoopingPosition(FSOUND_STREAM* stream) {
  const int64_t startUs = monotonicMicros();
  ASSERT_EQ(FSOUND_Stream_Play(0, stream), 0);
  const std::vector<Change> changes = watchPosition(stream, startUs, 1800);

  int restarts = 0;
  std::set<int32_t> earlyValues;
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& change = changes[i];
    if (change.sinceStartUs < 400000) {
      earlyValues.insert(change.ms);
    }
    if (restarts == 0) {
      EXPECT_LE(change.ms, change.sinceStartUs / 1000 + 2 * kDeviceBufferMs) << "ahead of time";
    }
    if (i > 0 && change.ms < changes[i - 1].ms) {
      ++restarts;
      // Wide margins: the watching thread may be preempted across the restart.
      EXPECT_GE(changes[i - 1].ms, kTrackMs - 250) << "restarted early";
      EXPECT_LE(change.ms, 250) << "restarted far from the start";
      EXPECT_GE(change.sinceStartUs, kTrackMs * 1000 * 6 / 10);
    }
  }
  EXPECT_EQ(restarts, 1);
  // Stepping a buffer at a time would give about 400 / 23 values here.
  EXPECT_GT(earlyValues.size(), 3u * 400 / kDeviceBufferMs);

  EXPECT_TRUE(FSOUND_Stream_Stop(stream));
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0);
  FSOUND_Stream_Play(0, stream);
  EXPECT_LT(FSOUND_Stream_GetTime(stream), 2 * kDeviceBufferMs) << "replay starts at the beginning";
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(makeTempDir());
    track = new std::string(*dir + "/tone.ogg");
    writeToneFile(*track, kRate, 2, kTrackFrames);
  }

  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver_ = driver != nullptr ? driver : "";
  }

  void TearDown() override {
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
  }

  static FSOUND_STREAM* openLoopingTrack() {
    FSOUND_STREAM* stream = FSOUND_Stream_Open(track->c_str(), FSOUND_MPEGACCURATE, 0, 0);
    EXPECT_NE(stream, nullptr);
    FSOUND_Stream_SetMode(stream, FSOUND_LOOP_NORMAL);
    FSOUND_Stream_SetLoopCount(stream, -1);
    return stream;
  }

  static std::string* dir;
  static std::string* track;

 private:
  std::string savedDriver_;
};

std::string* SoundTest::dir = nullptr;
std::string* SoundTest::track = nullptr;

TEST_F(SoundTest, VersionIsOneTheDemoAccepts) {
  EXPECT_GE(FSOUND_GetVersion(), kRequiredSoundLibraryVersion);
}

TEST_F(SoundTest, EveryCallAcceptsTheEmptyHandle) {
  const std::string notOgg = writeFile(*dir, "notes.ogg", "not an Ogg Vorbis file\n");
  EXPECT_EQ(FSOUND_Stream_Open(notOgg.c_str(), FSOUND_MPEGACCURATE, 0, 0), nullptr);
  EXPECT_EQ(FSOUND_Stream_Open((*dir + "/missing.ogg").c_str(), FSOUND_MPEGACCURATE, 0, 0),
            nullptr);
  EXPECT_EQ(FSOUND_Stream_Open(nullptr, 0, 0, 0), nullptr);

  FSOUND_Init(kRate, 1, 0);
  EXPECT_FALSE(FSOUND_Stream_SetMode(nullptr, FSOUND_LOOP_NORMAL));
  EXPECT_FALSE(FSOUND_Stream_SetLoopCount(nullptr, -1));
  EXPECT_EQ(FSOUND_Stream_Play(0, nullptr), -1);
  EXPECT_EQ(FSOUND_Stream_GetTime(nullptr), 0);
  EXPECT_FALSE(FSOUND_Stream_Stop(nullptr));
  EXPECT_EQ(FSOUND_Stream_GetTime(nullptr), 0);
}

// In the demo's order: sound first, then SDL video on top, SDL_Quit at the end.
TEST_F(SoundTest, PositionMovesSmoothlyAndLoopsOnARealTimeDevice) {
  ASSERT_TRUE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* stream = openLoopingTrack();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "not started yet";

  expectSmoothLoopingPosition(stream);

  SDL_Quit();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(SoundTest, WithoutADevicePositionKeepsTimeSilently) {
  setenv("SDL_AUDIODRIVER", "nonexistent-driver", 1);
  CapturedOutput output(*dir);
  EXPECT_FALSE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* stream = openLoopingTrack();
  expectSmoothLoopingPosition(stream);
  FSOUND_Stream_Stop(stream);
  EXPECT_EQ(output.text(), "");
}

// The demo prints SDL's reason when no device opens: it must outlive the
// failed open.
TEST_F(SoundTest, DeviceThatFailsToOpenLeavesSdlsReason) {
  const std::string unwritable = *dir + "/no-such-folder/sound.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", unwritable.c_str(), 1);
  EXPECT_FALSE(FSOUND_Init(kRate, 1, 0));
  EXPECT_NE(std::string(SDL_GetError()).find(unwritable), std::string::npos) << SDL_GetError();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(SoundTest, StreamThatDoesNotLoopRestsAtTheEndOfTheTrack) {
  setenv("SDL_AUDIODRIVER", "nonexistent-driver", 1);
  EXPECT_FALSE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* withoutLoopMode = FSOUND_Stream_Open(track->c_str(), FSOUND_MPEGACCURATE, 0, 0);
  FSOUND_STREAM* loopingOnce = openLoopingTrack();
  FSOUND_Stream_SetLoopCount(loopingOnce, 0);
  FSOUND_Stream_Play(0, withoutLoopMode);
  FSOUND_Stream_Play(0, loopingOnce);
  std::this_thread::sleep_for(std::chrono::milliseconds(kTrackMs + 300));
  EXPECT_EQ(FSOUND_Stream_GetTime(withoutLoopMode), kTrackMs);
  EXPECT_EQ(FSOUND_Stream_GetTime(loopingOnce), kTrackMs);
}

// The disk driver writes each buffer the device receives to a file, at the
// pace of a real device.
TEST_F(SoundTest, DeviceReceivesTheDecodedTrackAcrossTheLoop) {
  const std::string received = *dir + "/received.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", received.c_str(), 1);
  ASSERT_TRUE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* stream = openLoopingTrack();
  FSOUND_Stream_Play(0, stream);

  // Wait until the second pass has been handed over for a while.
  constexpr int kSecondPassMs = 300;
  int32_t last = 0;
  bool wrapped = false;
  const int64_t startUs = monotonicMicros();
  while (monotonicMicros() - startUs < 10000000) {
    const int32_t ms = FSOUND_Stream_GetTime(stream);
    wrapped = wrapped || ms < last;
    last = ms;
    if (wrapped && ms > kSecondPassMs) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(wrapped);
  FSOUND_Stream_Stop(stream);
  SDL_Quit();  // closes the file

  const std::string bytes = readFile(received);
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  const std::vector<int16_t> expected = decodeToStereo(*track);
  ASSERT_EQ(expected.size(), 2u * kTrackFrames);

  // The device may have played silence before the track started.
  constexpr size_t kProbe = 2 * 256;
  size_t start = 0;
  while (start + kProbe <= samples.size() &&
         !std::equal(expected.begin(), expected.begin() + kProbe, samples.begin() + start)) {
    start += 2;
  }
  const size_t secondPassSamples = 2 * kRate * kSecondPassMs / 1000;
  ASSERT_LE(start + expected.size() + secondPassSamples, samples.size());
  EXPECT_TRUE(
      std::all_of(samples.begin(), samples.begin() + start, [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.begin() + start));
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + secondPassSamples,
                         samples.begin() + start + expected.size()))
      << "the second pass does not follow the first without a gap";
}

}  // namespace
