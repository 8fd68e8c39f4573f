// The FSOUND_* calls over real SDL audio drivers: the null stream, the
// position while playing through a real-time device, without any device and
// through a device that stops calling back, the samples the device receives,
// the lines the layer prints, and the buffer timing both outputs share.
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
#include "platform/audio_tuning.h"
#include "platform/sound/device_buffer.h"
#include "platform/sound/playback_clock.h"
#include "tests/platform/vorbis_fixture.h"
#include "tests/support/files.h"

namespace {

constexpr int kRate = 44100;
constexpr long kTrackFrames = kRate;  // one second
constexpr int kTrackMs = 1000;
// One device buffer, rounded up to whole ms.
const int kDeviceBufferMs = (deviceBufferFrames() * 1000 + kRate - 1) / kRate;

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

  // A real-time device with no speaker, wherever the test is run from;
  // a test that wants another driver sets it.
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver_ = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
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

// In the demo's order: sound first, then SDL video on top, SDL_Quit at the
// end. The device opens at the first playback.
TEST_F(SoundTest, PositionMovesSmoothlyAndLoopsOnARealTimeDevice) {
  ASSERT_TRUE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* stream = openLoopingTrack();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no device before the music plays";
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "not started yet";

  expectSmoothLoopingPosition(stream);
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  SDL_Quit();
  EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// The line comes at the first playback, once, with SDL's reason, which must
// outlive the failed open, and nothing above it from the libraries under SDL.
TEST_F(SoundTest, WithoutADevicePositionKeepsTimeSilentlyAfterOneLine) {
  const std::string unwritable = *dir + "/no-such-folder/sound.raw";
  struct Case {
    const char* driver;
    std::string reason;
    bool cardMayOpen;  // on a machine with a sound card the row has nothing to show
  } cases[] = {
      {"nonexistent-driver", "nonexistent-driver", false},
      {"disk", unwritable, false},  // a driver that starts, and a device that does not open
      {"alsa", "ALSA", true},       // with no card, ALSA's own search fails noisily
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    setenv("SDL_DISKAUDIOFILE", unwritable.c_str(), 1);
    CapturedOutput output(*dir);
    EXPECT_TRUE(FSOUND_Init(kRate, 1, 0));
    FSOUND_STREAM* stream = openLoopingTrack();
    expectSmoothLoopingPosition(stream);  // plays twice
    FSOUND_Stream_Stop(stream);
    const std::string text = output.text();
    if (c.cardMayOpen && text.empty()) {
      SDL_Quit();
      continue;
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const std::string start = "No audio device could be opened (";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_NE(text.find(c.reason, start.size()), std::string::npos) << text;
    EXPECT_NE(text.find("); the music plays silently\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    unsetenv("SDL_DISKAUDIOFILE");
  }
}

TEST_F(SoundTest, StreamThatDoesNotLoopRestsAtTheEndOfTheTrack) {
  setenv("SDL_AUDIODRIVER", "nonexistent-driver", 1);
  CapturedOutput quiet(*dir);
  FSOUND_Init(kRate, 1, 0);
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

// What the test sets the sound layer's clock to.
int64_t fakeNowUs = 0;
int64_t fakeClock() {
  return fakeNowUs;
}

// The device's callbacks stop while the test holds SDL's audio lock, as they
// do with a suspended sound server; the test then moves the layer's clock.
TEST_F(SoundTest, PositionCarriesOnInRealTimeWhenTheDeviceStopsCallingBack) {
  CapturedOutput output(*dir);
  ASSERT_TRUE(FSOUND_Init(kRate, 1, 0));
  FSOUND_STREAM* stream = openLoopingTrack();
  FSOUND_Stream_Play(0, stream);
  ASSERT_NE(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED) << "a device plays";
  const int64_t startUs = monotonicMicros();
  while (FSOUND_Stream_GetTime(stream) < 100 && monotonicMicros() - startUs < 10000000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SDL_LockAudio();
  fakeNowUs = monotonicMicros();
  playbackClock = fakeClock;
  const int32_t heard = FSOUND_Stream_GetTime(stream);
  ASSERT_GE(heard, 100);

  // The device holds at most its queue and the buffer handed last.
  fakeNowUs += kStallUs / 2;
  EXPECT_LE(FSOUND_Stream_GetTime(stream), heard + 2 * kDeviceBufferMs) << "held, not yet stalled";
  fakeNowUs += kStallUs;
  const int32_t stalled = FSOUND_Stream_GetTime(stream);
  EXPECT_NEAR((stalled - heard + kTrackMs) % kTrackMs, (kStallUs * 3 / 2000) % kTrackMs, 2)
      << "carried on from where it was heard, in real time";
  // On in real time, looping: 300 ms more for every 300 ms that pass.
  int32_t last = stalled;
  for (int step = 0; step < 8; ++step) {
    fakeNowUs += 300000;
    const int32_t now = FSOUND_Stream_GetTime(stream);
    EXPECT_NEAR((now - last + kTrackMs) % kTrackMs, 300, 1) << "from " << last << " to " << now;
    last = now;
  }
  playbackClock = monotonicMicros;
  SDL_UnlockAudio();
  FSOUND_Stream_Stop(stream);
  EXPECT_EQ(output.text(),
            "The audio device stopped playing; the music's position carries on in real time "
            "until it plays again\n");
}

// Where each block of `frames` frames the device received lies in `track`
// (interleaved stereo), found by its samples; -1 for one not in the track.
std::vector<int64_t> placeInTrack(const std::vector<int16_t>& received,
                                  const std::vector<int16_t>& track, int frames) {
  std::vector<int64_t> places;
  int64_t expected = -1;
  for (size_t at = 0; at + 2 * frames <= received.size(); at += 2 * frames) {
    const auto block = received.begin() + at;
    const auto matches = [&](int64_t frame) {
      return frame >= 0 && size_t(2 * (frame + frames)) <= track.size() &&
             std::equal(block, block + 2 * frames, track.begin() + 2 * frame);
    };
    if (!matches(expected)) {
      expected = -1;
      for (int64_t frame = 0; size_t(2 * (frame + frames)) <= track.size(); ++frame) {
        if (matches(frame)) {
          expected = frame;
          break;
        }
      }
    }
    places.push_back(expected);
    if (expected >= 0) {
      expected += frames;
    }
  }
  return places;
}

// Keeps the device from calling back for `holdMs`, as a busy machine or a
// stopped sound server does, while the demo's frames go on asking for the
// position.
void holdDevice(FSOUND_STREAM* stream, int holdMs) {
  SDL_LockAudio();
  const int64_t startUs = monotonicMicros();
  while (monotonicMicros() - startUs < holdMs * 1000) {
    FSOUND_Stream_GetTime(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  SDL_UnlockAudio();
}

// A device that calls back late plays on from where it was, without a line;
// one that stops for longer than a stall has the line once, and picks up
// where the position went on to meanwhile. The disk driver writes every
// buffer the device receives to a file, at the pace of a real device.
TEST_F(SoundTest, LateDeviceIsNoStallAndAStalledOnePicksUpWhereThePositionWent) {
  const std::string received = *dir + "/held.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", received.c_str(), 1);
  CapturedOutput output(*dir);
  FSOUND_Init(kRate, 1, 0);
  FSOUND_STREAM* stream = FSOUND_Stream_Open(dataPath("05reer06.ogg").c_str(), 0, 0, 0);
  FSOUND_Stream_Play(0, stream);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  constexpr int kLateMs = 500;
  constexpr int kStalledMs = kStallUs / 1000 + 600;
  holdDevice(stream, kLateMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  holdDevice(stream, kStalledMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int32_t positionMs = FSOUND_Stream_GetTime(stream);
  FSOUND_Stream_Stop(stream);
  SDL_Quit();  // closes the file
  // After the disk driver's own two lines.
  const std::string text = output.text();
  const std::string line =
      "The audio device stopped playing; the music's position carries on in real time until it "
      "plays again\n";
  EXPECT_EQ(text.find("stopped playing"), text.rfind("stopped playing")) << text;
  EXPECT_EQ(text.size() - text.find(line), line.size()) << text;

  const std::string bytes = readFile(received);
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  // The device may have played silence before the track started.
  const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
  samples.erase(samples.begin(), samples.begin() + (first - samples.begin()) / 2 * 2);
  const int frames = deviceBufferFrames();
  const std::vector<int64_t> places =
      placeInTrack(samples, decodeToStereo(dataPath("05reer06.ogg")), frames);
  ASSERT_GE(places.size(), 10u);
  ASSERT_EQ(places.front(), 0) << "the track from its start";
  int jumps = 0;
  for (size_t i = 1; i < places.size(); ++i) {
    ASSERT_GE(places[i], 0) << "block " << i << " is not the track";
    if (places[i] != places[i - 1] + frames) {
      ++jumps;
      // Ahead by the time the device stopped, give or take its buffers.
      const int64_t aheadMs = (places[i] - places[i - 1] - frames) * 1000 / kRate;
      EXPECT_NEAR(aheadMs, kStalledMs, 4 * kDeviceBufferMs) << "block " << i;
    }
  }
  EXPECT_EQ(jumps, 1) << "no skip after the late device, one after the stalled one";
  const int64_t lastHeardMs = (places.back() + frames) * 1000 / kRate;
  EXPECT_NEAR(positionMs, lastHeardMs, 2 * kDeviceBufferMs)
      << "the position follows the device again";
}

TEST_F(SoundTest, MusicCutShortIsToldOnceAndPlaysWhatThereIs) {
  const std::string longTrack = *dir + "/long.ogg";
  writeToneFile(longTrack, kRate, 2, 4 * kRate);
  const std::string whole = readFile(longTrack);
  const std::string cut = writeFile(*dir, "cut.ogg", whole.substr(0, whole.size() * 3 / 4));
  const size_t keptFrames = decodeToStereo(cut).size() / 2;
  ASSERT_GT(keptFrames, 0u);

  CapturedOutput output(*dir);
  FSOUND_Init(kRate, 1, 0);
  FSOUND_STREAM* stream = FSOUND_Stream_Open(cut.c_str(), FSOUND_LOOP_NORMAL, 0, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_STREQ(streamOpenProblem(), "");
  FSOUND_Stream_Play(0, stream);
  const int64_t startUs = monotonicMicros();
  int32_t ms = 0;
  while (ms < 200 && monotonicMicros() - startUs < 10000000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ms = FSOUND_Stream_GetTime(stream);
  }
  EXPECT_GE(ms, 200) << "plays on";
  FSOUND_Stream_Play(0, stream);
  FSOUND_Stream_GetTime(stream);
  FSOUND_Stream_Stop(stream);
  char line[200];
  std::snprintf(line, sizeof line,
                "Music \"%s\" is cut short after %.1f s; the music plays what there is\n",
                cut.c_str(), static_cast<double>(keptFrames) / kRate);
  EXPECT_EQ(output.text(), line);
}

TEST_F(SoundTest, RefusedFileTellsWhy) {
  const std::string whole = readFile(*track);
  const std::string headers = writeFile(*dir, "headers.ogg", whole.substr(0, 3000));
  const std::string text = writeFile(*dir, "text.ogg", "not an Ogg Vorbis file\n");
  EXPECT_EQ(FSOUND_Stream_Open(headers.c_str(), 0, 0, 0), nullptr);
  EXPECT_STREQ(streamOpenProblem(), "is cut short or damaged before its first sound");
  EXPECT_EQ(FSOUND_Stream_Open(text.c_str(), 0, 0, 0), nullptr);
  EXPECT_STREQ(streamOpenProblem(), "is not an Ogg Vorbis file");
}

// A buffer handed over at a callback is heard once what the device still
// holds has played: half a buffer through the sound server, whose output asks
// as soon as it has room for half, a whole one through outputs that play one
// buffer while the next waits.
TEST(DeviceBuffer, FirstBufferIsHeardOnceWhatTheDeviceHoldsHasPlayed) {
  struct Case {
    const char* driver;
    int64_t heardAfterUs;
  } cases[] = {{"pulseaudio", 23219}, {"alsa", 46439}, {"disk", 46439}, {"dummy", 46439}};
  constexpr int64_t kBufferUs = 46439;  // 2048 frames at 44100 Hz
  const RenderedSpan span{500000, 2, 2048, -1, 2};
  constexpr int64_t kCallbackUs = 7000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    DeviceTimeline timeline;
    const int64_t heardUs =
        timeline.place(kCallbackUs, kBufferUs, queuedAtCallbackUs(c.driver, kBufferUs));
    const BufferStamp stamp = stampOf(span, heardUs, kRate);
    EXPECT_EQ(positionAt(stamp, kCallbackUs + c.heardAfterUs - 1).us, 500000) << "not heard yet";
    EXPECT_EQ(positionAt(stamp, kCallbackUs + c.heardAfterUs + 10000).us, 510000);
  }
}

// The device comes back after the position went on without it: the next
// buffer starts where the position stands when it is heard.
TEST_F(SoundTest, BufferAfterAStallPicksUpWherePlaybackStands) {
  FSOUND_STREAM stream;
  ASSERT_TRUE(stream.decoder.open(track->c_str()));
  BufferStamp latest = restartStream(stream, -1, kRate);
  const uint64_t firstPass = latest.startPass;
  latest.handedUs = 990000;
  StereoFrame buffer[1024];
  constexpr int64_t kBufferUs = 1024 * 1000000LL / kRate;
  struct Step {
    int64_t heardUs;
    uint64_t pass;
    int64_t startUs;  // within a frame
  } steps[] = {
      {1000000, firstPass, 0},
      {1000000 + kBufferUs, firstPass, kBufferUs},                  // on time
      {1000000 + 2 * kBufferUs + 30000, firstPass, 2 * kBufferUs},  // late, not stalled
      {1000000 + 3 * kBufferUs + 30000 + 1600000, firstPass + 1, 3 * kBufferUs + 600000},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.heardUs);
    latest = renderBuffer(stream, latest, buffer, 1024, step.heardUs, kRate);
    EXPECT_EQ(latest.handedUs, step.heardUs);
    EXPECT_EQ(latest.startPass, step.pass);
    EXPECT_NEAR(latest.startUs, step.startUs, 23);
  }
}

}  // namespace
