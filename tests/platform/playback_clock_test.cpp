// Interpolated playback position, the stamp hand-over between threads, the
// position carried over a stalled device, and the clock of silent playback.
#include "platform/sound/playback_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

namespace {

BufferStamp makeStamp(int64_t handedUs, int64_t startUs, int64_t lengthUs, uint64_t pass,
                      int64_t wrapUs = -1) {
  BufferStamp stamp;
  stamp.handedUs = handedUs;
  stamp.startUs = startUs;
  stamp.lengthUs = lengthUs;
  stamp.wrapUs = wrapUs;
  stamp.startPass = pass;
  stamp.passAfterWrap = wrapUs >= 0 ? pass + 1 : pass;
  return stamp;
}

struct PositionCase {
  int64_t nowUs;
  uint64_t pass;
  int64_t us;
};

void expectPositions(const BufferStamp& stamp, std::initializer_list<PositionCase> cases) {
  for (const PositionCase& c : cases) {
    const PassPosition position = positionAt(stamp, c.nowUs);
    EXPECT_EQ(position.pass, c.pass) << "at " << c.nowUs;
    EXPECT_EQ(position.us, c.us) << "at " << c.nowUs;
  }
}

TEST(PlaybackClock, PositionFollowsTimeUpToTheEndOfTheBuffer) {
  expectPositions(makeStamp(1000, 500000, 23219, 3),
                  {
                      {500, 3, 500000},  // read before the stamp's time
                      {1000, 3, 500000},
                      {1001, 3, 500001},
                      {12000, 3, 511000},
                      {24219, 3, 523219},
                      {90000, 3, 523219},  // next buffer late: held
                  });
  // A buffer carrying no track (playback just started, or over) holds still.
  expectPositions(makeStamp(1000, 0, 0, 4), {{1000, 4, 0}, {50000, 4, 0}});
}

TEST(PlaybackClock, NextPassBeginsWherePlaybackCrossesTheWrap) {
  expectPositions(makeStamp(0, 990000, 23219, 7, 10000), {
                                                             {0, 7, 990000},
                                                             {9999, 7, 999999},
                                                             {10000, 8, 0},
                                                             {15000, 8, 5000},
                                                             {60000, 8, 13219},
                                                         });
}

TEST(PlaybackClock, ReportedPositionNeverGoesBackWithinAPass) {
  ForwardPosition reported;
  reported.reset(1);
  struct Step {
    PassPosition offered;
    int64_t reportedUs;
  } steps[] = {
      {{1, 100}, 100}, {{1, 90}, 100},  // a buffer handed over early: held
      {{1, 150}, 150}, {{2, 5}, 5},     // the loop starts over
      {{1, 999}, 5},                    // a stale pass
      {{2, 4}, 5},     {{2, 6}, 6},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(reported.admit(step.offered), step.reportedUs)
        << "pass " << step.offered.pass << " at " << step.offered.us;
  }
  reported.reset(9);
  EXPECT_EQ(reported.admit({9, 0}), 0);
}

TEST(PlaybackClock, SilentPlaybackLoopsOnTheTrackLength) {
  constexpr int64_t kTrackUs = 1000000;
  struct Case {
    int64_t elapsedUs;
    int64_t trackUs;
    int loopCount;
    int64_t expectedUs;
  } cases[] = {
      {0, kTrackUs, -1, 0},
      {250000, kTrackUs, -1, 250000},
      {kTrackUs, kTrackUs, -1, 0},
      {3400000, kTrackUs, -1, 400000},
      {999999, kTrackUs, 0, 999999},
      {kTrackUs, kTrackUs, 0, kTrackUs},  // played once: rests at the end
      {5000000, kTrackUs, 0, kTrackUs},
      {1500000, kTrackUs, 1, 500000},
      {2000000, kTrackUs, 1, kTrackUs},
      {500000, 0, -1, 0},  // a track without frames
      {-20, kTrackUs, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(silentPositionUs(c.elapsedUs, c.trackUs, c.loopCount), c.expectedUs)
        << c.elapsedUs << " us into a " << c.trackUs << " us track, loop count " << c.loopCount;
  }
}

// Every field of the stamp is derived from `n`, so a reader can tell a torn one.
BufferStamp stampNumber(int64_t n) {
  BufferStamp stamp;
  stamp.handedUs = n;
  stamp.startUs = 3 * n;
  stamp.lengthUs = 5 * n;
  stamp.wrapUs = 7 * n;
  stamp.startPass = static_cast<uint64_t>(11 * n);
  stamp.passAfterWrap = static_cast<uint64_t>(13 * n);
  return stamp;
}

// Writer and reader start together and overlap for a million reads, so
// without the sequence counter torn stamps show in every run.
TEST(StampExchange, ReaderNeverSeesAHalfWrittenStamp) {
  constexpr int kReads = 1000000;
  StampExchange exchange;
  exchange.reset(stampNumber(0));
  std::atomic<int> ready{0};
  std::atomic<bool> done{false};
  int64_t published = 0;
  std::thread writer([&] {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    while (!done.load(std::memory_order_relaxed)) {
      exchange.publish(stampNumber(++published));
    }
  });
  ready.fetch_add(1);
  while (ready.load() < 2) {
  }
  const auto whole = [](const BufferStamp& stamp) {
    const BufferStamp expected = stampNumber(stamp.handedUs);
    return stamp.startUs == expected.startUs && stamp.lengthUs == expected.lengthUs &&
           stamp.wrapUs == expected.wrapUs && stamp.startPass == expected.startPass &&
           stamp.passAfterWrap == expected.passAfterWrap;
  };
  int64_t last = 0;
  int torn = 0;
  for (int i = 0; i < kReads; ++i) {
    const StampPair stamps = exchange.read();
    torn += !whole(stamps.latest) || !whole(stamps.earlier) || stamps.latest.handedUs < last ||
            stamps.earlier.handedUs != std::max<int64_t>(stamps.latest.handedUs - 1, 0);
    last = stamps.latest.handedUs;
  }
  done = true;
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(last, 0) << "the writer wrote while the reader read";
  EXPECT_EQ(exchange.read().latest.handedUs, published);
  EXPECT_EQ(exchange.read().earlier.handedUs, published - 1);
}

// The device plays the earlier buffer until the latest starts to be heard.
TEST(PlaybackClock, HeardStampIsTheLatestOnceItHasStarted) {
  const StampPair stamps{makeStamp(1000, 0, 23219, 1), makeStamp(24219, 23219, 23219, 1)};
  EXPECT_EQ(stampHeardAt(stamps, 1000).handedUs, 1000);
  EXPECT_EQ(stampHeardAt(stamps, 24218).handedUs, 1000);
  EXPECT_EQ(stampHeardAt(stamps, 24219).handedUs, 24219);
  EXPECT_EQ(positionAt(stampHeardAt(stamps, 20000), 20000).us, 19000);
}

// A track of 1 s; the latest buffer ends at 1 s + 23219 us on the clock.
TEST(PlaybackClock, StalledDeviceCarriesThePositionOnInRealTime) {
  constexpr int64_t kTrackUs = 1000000;
  const BufferStamp midPass = makeStamp(1000000, 500000, 23219, 3);
  const BufferStamp wrapping = makeStamp(1000000, 990000, 23219, 3, 10000);
  const BufferStamp ended = makeStamp(1000000, kTrackUs, 0, 4);
  const int64_t endUs = 1023219;
  struct Case {
    const char* what;
    BufferStamp latest;
    int64_t nowUs;
    uint64_t lastPass;
    uint64_t pass;
    int64_t us;
  } cases[] = {
      {"a moment on", midPass, endUs + 200000, UINT64_MAX, 3, 723219},
      {"a second on", midPass, endUs + 1000000, UINT64_MAX, 4, 523219},
      {"three passes on", midPass, endUs + 3476781, UINT64_MAX, 7, 0},
      {"after a wrap in the buffer", wrapping, endUs + 300000, UINT64_MAX, 4, 313219},
      {"on to the last pass", midPass, endUs + 1200000, 4, 4, 723219},
      {"past the last pass", midPass, endUs + 1600000, 4, 4, kTrackUs},
      {"ended", ended, 5000000, 4, 4, kTrackUs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PassPosition position = carriedPosition(c.latest, c.nowUs, {kTrackUs, c.lastPass});
    EXPECT_EQ(position.pass, c.pass);
    EXPECT_EQ(position.us, c.us);
  }
}

// Only a device that asks for nothing for well over what it holds has
// stalled; at the start of a playback it is given longer to start playing.
TEST(PlaybackClock, StallIsLongSilenceFromTheDeviceAndLongerAtTheStart) {
  const BufferStamp playing = makeStamp(1000000, 500000, 23219, 3);
  BufferStamp opening = makeStamp(1000000, 0, 23219, 3);
  opening.opening = true;
  const int64_t endUs = 1023219;
  struct Case {
    const char* what;
    const BufferStamp& latest;
    int64_t nowUs;
    bool stalled;
  } cases[] = {
      {"within the buffer", playing, 1010000, false},
      {"late by half a second", playing, endUs + 500000, false},
      {"just not yet", playing, endUs + kStallUs, false},
      {"stalled", playing, endUs + kStallUs + 1, true},
      {"starting, late by more than a stall", opening, endUs + kStallUs + 1, false},
      {"starting, stalled", opening, endUs + kStartStallUs + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stalledAt(c.latest, c.nowUs), c.stalled);
  }
  EXPECT_EQ(positionAt(playing, endUs + kStallUs).us, 523219) << "held at the end until then";
}

}  // namespace

namespace {

// Buffers of 46 ms with one buffer queued ahead of each callback, the first
// asked for at 1 s.
TEST(DeviceTimeline, LateCallbacksKeepTheTimelineAndOnlyADryDeviceMovesIt) {
  constexpr int64_t kBufferUs = 46000;
  constexpr int64_t kQueuedUs = 46000;
  struct Call {
    const char* what;
    int64_t callbackUs;
    int64_t heardUs;
  } calls[] = {
      {"first: heard once the queue has played", 1000000, 1046000},
      {"on time", 1046000, 1092000},
      {"late, the device still holding a buffer", 1130000, 1138000},
      {"late by the whole queue, just in time", 1184000, 1184000},
      {"after its buffer was due: the device ran dry", 1400000, 1446000},
      {"on the new timeline", 1446000, 1492000},
      {"earlier than the queue allows: the device runs fast", 1430000, 1476000},
      {"on from there", 1476000, 1522000},
  };
  DeviceTimeline timeline;
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    EXPECT_EQ(timeline.place(call.callbackUs, kBufferUs, kQueuedUs), call.heardUs);
  }
  timeline.restart();
  EXPECT_EQ(timeline.place(900000, kBufferUs, kQueuedUs), 946000) << "a restart starts afresh";
}

}  // namespace
