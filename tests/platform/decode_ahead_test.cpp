// The ring the decoding thread fills ahead of the device: what the consumer
// takes is the track, in order and unbroken, whether it takes slower or faster
// than the thread renders, and a move after a stall starts where it is asked.
#include "platform/sound/decode_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/vorbis_fixture.h"
#include "tests/support/files.h"

namespace {

constexpr int kRate = 44100;
constexpr long kTrackFrames = 3 * kRate;
constexpr int kBlockFrames = 1024;

class DecodeAheadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    track = new std::string(makeTempDir() + "/tone.ogg");
    writeToneFile(*track, kRate, 2, kTrackFrames);
    expected = new std::vector<int16_t>(decodeToStereo(*track));
  }

  void SetUp() override {
    ASSERT_TRUE(decoder.open(track->c_str()));
    decoder.restart(-1, kRate);
  }

  // Takes `blocks` blocks, resting `restUs` after each, and checks each
  // against the track where the consumer stands, across the loop.
  void takeAndCompare(DecodeAhead& ahead, int blocks, int restUs) {
    std::vector<StereoFrame> block(kBlockFrames);
    for (int b = 0; b < blocks; ++b) {
      const RenderedSpan span = ahead.take(block.data());
      ASSERT_EQ(span.playedFrames, kBlockFrames);
      ASSERT_EQ(span.startUs, framesToUs(consumed % kTrackFrames)) << "block " << b;
      for (int i = 0; i < kBlockFrames; ++i, ++consumed) {
        const size_t at = 2 * static_cast<size_t>(consumed % kTrackFrames);
        ASSERT_EQ(block[i].left, (*expected)[at]) << "frame " << consumed;
        ASSERT_EQ(block[i].right, (*expected)[at + 1]) << "frame " << consumed;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(restUs));
    }
  }

  static int64_t framesToUs(int64_t frames) { return frames * 1000000 / kRate; }

  static std::string* track;
  static std::vector<int16_t>* expected;
  StreamDecoder decoder;
  int64_t consumed = 0;
};

std::string* DecodeAheadTest::track = nullptr;
std::vector<int16_t>* DecodeAheadTest::expected = nullptr;

// The consumer of a real device: slower than decoding, so after the first
// fill every block comes from the ring.
TEST_F(DecodeAheadTest, SlowConsumerTakesTheTrackFromTheRing) {
  DecodeAhead ahead;
  ahead.start(kBlockFrames, 8);
  ahead.play(&decoder);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  takeAndCompare(ahead, 160, 2000);  // past the loop's end
  EXPECT_EQ(ahead.blocksRenderedInPlace(), 0u);
}

// A consumer that never waits outruns the thread: it renders blocks itself,
// and the sound stays the same unbroken track.
TEST_F(DecodeAheadTest, FastConsumerRendersInPlaceWithoutABreak) {
  DecodeAhead ahead;
  ahead.start(kBlockFrames, 4);
  ahead.play(&decoder);
  takeAndCompare(ahead, 300, 0);
  EXPECT_GT(ahead.blocksRenderedInPlace(), 0u);
}

TEST_F(DecodeAheadTest, MoveDropsWhatWasRenderedAheadAndStartsThere) {
  DecodeAhead ahead;
  ahead.start(kBlockFrames, 8);
  ahead.play(&decoder);
  takeAndCompare(ahead, 3, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the ring fills

  std::vector<StereoFrame> block(kBlockFrames);
  const RenderedSpan moved = ahead.takeFrom({decoder.pass() + 1, 1000000}, block.data());
  EXPECT_EQ(moved.startUs, 1000000);
  consumed = kTrackFrames + kRate + kBlockFrames;
  takeAndCompare(ahead, 20, 1000);

  ahead.play(nullptr);
  EXPECT_EQ(ahead.take(block.data()).playedFrames, 0) << "nothing to play: silence";
  EXPECT_TRUE(std::all_of(block.begin(), block.end(),
                          [](StereoFrame f) { return f.left == 0 && f.right == 0; }));
}

}  // namespace
