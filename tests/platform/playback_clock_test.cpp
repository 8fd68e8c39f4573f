// Interpolated playback position, the stamp hand-over between threads, and the
// clock of silent playback.
#include "platform/sound/playback_clock.h"

#include <gtest/gtest.h>

#include <atomic>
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
  exchange.publish(stampNumber(0));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int64_t n = 1; n <= 200000; ++n) {
      exchange.publish(stampNumber(n));
    }
    done = true;
  });
  int64_t last = 0;
  int torn = 0;
  do {
    const BufferStamp stamp = exchange.read();
    const BufferStamp whole = stampNumber(stamp.handedUs);
    torn += stamp.startUs != whole.startUs || stamp.lengthUs != whole.lengthUs ||
            stamp.wrapUs != whole.wrapUs || stamp.startPass != whole.startPass ||
            stamp.passAfterWrap != whole.passAfterWrap || stamp.handedUs < last;
    last = stamp.handedUs;
  } while (!done);
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(exchange.read().handedUs, 200000);
}

}  // namespace
