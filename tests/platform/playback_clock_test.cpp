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

TEST(StampExchange, ReaderNeverSeesAHalfWrittenStamp) {
  StampExchange exchange;
  exchange.reset(stampNumber(0));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int64_t n = 1; n <= 200000; ++n) {
      exchange.publish(stampNumber(n));
    }
    done = true;
  });
  int64_t last = 0;
  int torn = 0;
  const auto whole = [](const BufferStamp& stamp) {
    const BufferStamp expected = stampNumber(stamp.handedUs);
    return stamp.startUs == expected.startUs && stamp.lengthUs == expected.lengthUs &&
           stamp.wrapUs == expected.wrapUs && stamp.startPass == expected.startPass &&
           stamp.passAfterWrap == expected.passAfterWrap;
  };
  do {
    const StampPair stamps = exchange.read();
    torn += !whole(stamps.latest) || !whole(stamps.earlier) || stamps.latest.handedUs < last ||
            stamps.earlier.handedUs != std::max<int64_t>(stamps.latest.handedUs - 1, 0);
    last = stamps.latest.handedUs;
  } while (!done);
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(exchange.read().latest.handedUs, 200000);
  EXPECT_EQ(exchange.read().earlier.handedUs, 199999);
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
    bool stalled;
    uint64_t pass;
    int64_t us;
  } cases[] = {
      {"within the buffer", midPass, 1010000, UINT64_MAX, false, 3, 510000},
      {"stall not yet", midPass, endUs + kStallUs, UINT64_MAX, false, 3, 523219},
      {"stalled", midPass, endUs + kStallUs + 1, UINT64_MAX, true, 3, 523219 + kStallUs + 1},
      {"a second on", midPass, endUs + 1000000, UINT64_MAX, true, 4, 523219},
      {"three passes on", midPass, endUs + 3476781, UINT64_MAX, true, 7, 0},
      {"after a wrap in the buffer", wrapping, endUs + 300000, UINT64_MAX, true, 4, 313219},
      {"on to the last pass", midPass, endUs + 1200000, 4, true, 4, 723219},
      {"past the last pass", midPass, endUs + 1600000, 4, true, 4, kTrackUs},
      {"ended", ended, 5000000, 4, true, 4, kTrackUs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PassPlan plan{kTrackUs, c.lastPass};
    EXPECT_EQ(stalledAt(c.latest, c.nowUs), c.stalled);
    const PassPosition position =
        c.stalled ? carriedPosition(c.latest, c.nowUs, plan) : positionAt(c.latest, c.nowUs);
    EXPECT_EQ(position.pass, c.pass);
    EXPECT_EQ(position.us, c.us);
  }
}

}  // namespace
