// The decoder against a plain vorbisfile decode of the same file: the samples,
// the seamless loop, the pass count, stereo folding and rate conversion, the
// position each rendered buffer reports, skipping ahead, and files cut short
// or damaged.
#include "platform/sound/stream_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/platform/vorbis_fixture.h"
#include "tests/support/files.h"

namespace {

constexpr int kRate = 44100;
constexpr long kStereoFrames = 22050;  // half a second at kRate
constexpr long kMonoFrames = 11025;    // half a second at kRate / 2
constexpr int kChunkFrames = 1000;     // does not divide the track, so wraps fall inside buffers

// What render returns: the samples plus one RenderedSpan for each decoder.render call, in call
// order, so spans[i] describes the buffer that starts at frame i * chunkFrames.
struct Rendered {
  std::vector<int16_t> samples;  // interleaved stereo
  std::vector<RenderedSpan> spans;
};

// Treats each pair of int16 samples as one StereoFrame and fills the output in calls of
// chunkFrames frames, the last call taking the remainder; for example, 5000 frames in chunks of
// 1000 make five calls, and 1125 frames make one call of 1000 and one of 125.
Rendered render(StreamDecoder& decoder, long frames, int chunkFrames) {
  Rendered rendered;
  rendered.samples.resize(2 * frames);
  auto* out = reinterpret_cast<StereoFrame*>(rendered.samples.data());
  for (long first = 0; first < frames; first += chunkFrames) {
    const int count = static_cast<int>(std::min<long>(chunkFrames, frames - first));
    rendered.spans.push_back(decoder.render(out + first, count));
  }
  return rendered;
}

// Frame indices are doubled into sample indices, so firstFrame + frames must stay within the
// samples.
std::vector<int16_t> slice(const std::vector<int16_t>& samples, long firstFrame, long frames) {
  return {samples.begin() + 2 * firstFrame, samples.begin() + 2 * (firstFrame + frames)};
}

// The tone files are written once per suite into a fresh temp directory and shared by every test
// through these static paths.
class StreamDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string dir = makeTempDir();
    stereoPath = new std::string(dir + "/stereo.ogg");
    monoPath = new std::string(dir + "/mono.ogg");
    // Both files are half a second long: the stereo file at the full rate, the mono file at half
    // the rate.
    writeToneFile(*stereoPath, kRate, 2, kStereoFrames);
    writeToneFile(*monoPath, kRate / 2, 1, kMonoFrames);
    // Long enough for several pages of sound, to cut between them.
    longPath = new std::string(dir + "/long.ogg");
    // The long file holds 4 * kRate frames, which is four seconds.
    writeToneFile(*longPath, kRate, 2, 4 * kRate);
  }

  static std::string* stereoPath;
  static std::string* monoPath;
  static std::string* longPath;
};

std::string* StreamDecoderTest::stereoPath = nullptr;
std::string* StreamDecoderTest::monoPath = nullptr;
std::string* StreamDecoderTest::longPath = nullptr;

TEST_F(StreamDecoderTest, LoopsTheDecodedTrackWithoutAGap) {
  const std::vector<int16_t> track = decodeToStereo(*stereoPath);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(stereoPath->c_str()));
  // decodeToStereo always yields two samples per frame, whatever the file's channel count.
  const long frames = static_cast<long>(track.size() / 2);
  ASSERT_EQ(decoder.trackFrames(), frames);
  ASSERT_EQ(decoder.sourceRate(), kRate);

  // With a loop count of -1 the test renders two and a half passes and expects each one to repeat
  // the track, so no end is reached here.
  decoder.restart(-1, kRate);
  const Rendered rendered = render(decoder, frames * 5 / 2, kChunkFrames);
  EXPECT_EQ(slice(rendered.samples, 0, frames), track);
  EXPECT_EQ(slice(rendered.samples, frames, frames), track);
  EXPECT_EQ(slice(rendered.samples, 2 * frames, frames / 2), slice(track, 0, frames / 2));

  // Pass numbers are checked relative to the first span, so only their increments matter.
  const uint64_t firstPass = rendered.spans[0].startPass;
  for (size_t i = 0; i < rendered.spans.size(); ++i) {
    const RenderedSpan& span = rendered.spans[i];
    const long start = static_cast<long>(i) * kChunkFrames;
    const long end = std::min(start + kChunkFrames, frames * 5 / 2);
    SCOPED_TRACE("buffer at frame " + std::to_string(start));
    // With a track of 22050 frames, the buffer at frame 22000 starts in the first pass at 22000 *
    // 1000000 / 44100 = 498866 us, and it wraps 50 frames in, at frame 22050.
    EXPECT_EQ(span.startPass, firstPass + start / frames);
    EXPECT_EQ(span.startUs, (start % frames) * 1000000 / kRate);
    EXPECT_EQ(span.playedFrames, end - start);
    const long nextPassStart = (start / frames + 1) * frames;
    if (nextPassStart < end) {
      EXPECT_EQ(span.wrapFrame, nextPassStart - start);
      EXPECT_EQ(span.passAfterWrap, span.startPass + 1);
    } else {
      // A buffer that reaches no pass boundary reports a wrapFrame of -1 and keeps its starting
      // pass.
      EXPECT_EQ(span.wrapFrame, -1);
      EXPECT_EQ(span.passAfterWrap, span.startPass);
    }
  }
}

TEST_F(StreamDecoderTest, PlaysTheAskedPassesThenRestsAtTheEndInSilence) {
  const std::vector<int16_t> track = decodeToStereo(*stereoPath);
  const long frames = static_cast<long>(track.size() / 2);
  // The position of the frame just past the track's end, which is where the decoder is expected to
  // rest.
  const int64_t endUs = frames * 1000000 / kRate;
  // A loop count of 0 plays the track once and 1 plays it twice, hence passes = loopCount + 1.
  for (int loopCount : {0, 1}) {
    SCOPED_TRACE("loop count " + std::to_string(loopCount));
    StreamDecoder decoder;
    ASSERT_TRUE(decoder.open(stereoPath->c_str()));
    decoder.restart(loopCount, kRate);
    const long passes = loopCount + 1;
    const Rendered rendered = render(decoder, passes * frames + 3 * kChunkFrames, kChunkFrames);
    for (long pass = 0; pass < passes; ++pass) {
      EXPECT_EQ(slice(rendered.samples, pass * frames, frames), track);
    }
    const std::vector<int16_t> after = slice(rendered.samples, passes * frames, 3 * kChunkFrames);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));

    // The last of the three trailing chunks lies wholly past the end. It plays nothing, reports
    // the end position instead of wrapping to 0, and reports no wrap.
    const RenderedSpan& finalSpan = rendered.spans[rendered.spans.size() - 1];
    EXPECT_EQ(finalSpan.playedFrames, 0);
    EXPECT_EQ(finalSpan.startUs, endUs);
    EXPECT_EQ(finalSpan.wrapFrame, -1);
    // The chunk that holds the end, at index passes * frames / kChunkFrames; for one pass of 22050
    // frames this is chunk 22, which plays 50 frames.
    const RenderedSpan& endingSpan = rendered.spans[passes * frames / kChunkFrames];
    EXPECT_EQ(endingSpan.playedFrames, passes * frames % kChunkFrames);
  }
}

TEST_F(StreamDecoderTest, RestartBeginsANewPassAtTheFirstFrame) {
  const std::vector<int16_t> track = decodeToStereo(*stereoPath);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(stereoPath->c_str()));
  decoder.restart(-1, kRate);
  // 5000 frames stay inside the first pass; the last span's pass number is the baseline.
  const uint64_t firstPass = render(decoder, 5000, kChunkFrames).spans.back().startPass;

  decoder.restart(-1, kRate);
  const Rendered again = render(decoder, kChunkFrames, kChunkFrames);
  EXPECT_EQ(again.samples, slice(track, 0, kChunkFrames));
  EXPECT_EQ(again.spans[0].startUs, 0);
  // Restarting gives a higher pass number than any pass before it, rather than resetting the
  // count.
  EXPECT_GT(again.spans[0].startPass, firstPass);
}

TEST_F(StreamDecoderTest, MonoAtHalfRateIsSpreadToBothSidesAndInterpolated) {
  const std::vector<int16_t> track = decodeToStereo(*monoPath);
  const long frames = static_cast<long>(track.size() / 2);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(monoPath->c_str()));
  ASSERT_EQ(decoder.sourceRate(), kRate / 2);
  decoder.restart(-1, kRate);
  // A single call covers both passes at twice the source rate plus 10 frames, so there is exactly
  // one span.
  const Rendered rendered = render(decoder, 2 * frames + 10, static_cast<int>(2 * frames + 10));

  // Each source frame lands on an even output frame; the odd ones lie between
  // neighbours, across the loop point too.
  const std::vector<int16_t>& out = rendered.samples;
  int mismatches = 0;
  // Covers the first pass and 5 frames past the loop point, where `following` wraps to the track's
  // first frame. Both sides must be equal, even output frames must equal their source frame, and
  // odd output frames must lie between the two neighbours inclusive.
  for (long i = 0; i < frames + 5; ++i) {
    const int16_t source = track[2 * (i % frames)];
    const int16_t following = track[2 * ((i + 1) % frames)];
    const int16_t even = out[4 * i];
    const int16_t odd = out[4 * i + 2];
    mismatches += out[4 * i + 1] != even || out[4 * i + 3] != odd || even != source ||
                  odd < std::min(source, following) || odd > std::max(source, following);
  }
  EXPECT_EQ(mismatches, 0);
  // Each source frame fills two output frames, so the wrap falls at output frame 2 * frames.
  EXPECT_EQ(rendered.spans[0].wrapFrame, 2 * frames);
  EXPECT_EQ(rendered.spans[0].passAfterWrap, rendered.spans[0].startPass + 1);
}

TEST_F(StreamDecoderTest, SkipsAheadAcrossPassesAndRestsPastTheLast) {
  const std::vector<int16_t> track = decodeToStereo(*stereoPath);
  const long frames = static_cast<long>(track.size() / 2);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(stereoPath->c_str()));
  // Loop count 1 means two passes, so the last pass is one after the current one.
  decoder.restart(1, kRate);
  const uint64_t first = decoder.pass();
  EXPECT_EQ(decoder.lastPass(), first + 1);
  render(decoder, 3000, kChunkFrames);

  // At 44100 Hz, 250000 us is 11025 frames, which is kRate / 4 as sliced below.
  decoder.skipTo(first + 1, 250000);  // a quarter second into the second pass
  const Rendered skipped = render(decoder, kChunkFrames, kChunkFrames);
  EXPECT_EQ(skipped.spans[0].startPass, first + 1);
  EXPECT_EQ(skipped.spans[0].startUs, 250000);
  EXPECT_EQ(skipped.samples, slice(track, kRate / 4, kChunkFrames));

  decoder.skipTo(first, 100000);  // never back
  // A skip to an earlier point is ignored and play goes on: 250000 us plus 1000 frames, which is
  // 22675 us, gives 272675 us.
  EXPECT_EQ(render(decoder, 10, 10).spans[0].startUs, 250000 + kChunkFrames * 1000000LL / kRate);

  // A pass beyond the last one leaves the decoder resting at the end of the last pass, playing
  // nothing.
  decoder.skipTo(first + 2, 0);  // past the last pass
  const Rendered rest = render(decoder, kChunkFrames, kChunkFrames);
  EXPECT_EQ(rest.spans[0].startPass, first + 1);
  EXPECT_EQ(rest.spans[0].startUs, frames * 1000000LL / kRate);
  EXPECT_EQ(rest.spans[0].playedFrames, 0);
}

TEST_F(StreamDecoderTest, RefusesWhatItCannotDecodeAndTellsWhy) {
  const std::string dir = makeTempDir();
  const std::string whole = readFile(*stereoPath);
  // Vorbis headers take a few kilobytes: the first cut ends within them, the
  // second after them but before the first page of sound.
  const size_t headerBytes = whole.find("OggS", whole.find("OggS", 4) + 4);
  ASSERT_NE(headerBytes, std::string::npos);
  struct Case {
    std::string path;
    StreamRefusal refusal;
  } cases[] = {
      {writeFile(dir, "notes.ogg", "not an Ogg Vorbis file\n"), StreamRefusal::kNotOggVorbis},
      {"/nonexistent/music.ogg", StreamRefusal::kNotOggVorbis},
      {writeFile(dir, "in-headers.ogg", whole.substr(0, 100)), StreamRefusal::kNoSound},
      {writeFile(dir, "no-sound.ogg", whole.substr(0, headerBytes + 30)), StreamRefusal::kNoSound},
  };
  // Text that is not Ogg and a missing file are both refused as not Ogg Vorbis; both truncated
  // copies are refused as having no sound.
  for (const Case& c : cases) {
    StreamDecoder decoder;
    EXPECT_FALSE(decoder.open(c.path.c_str())) << c.path;
    EXPECT_EQ(decoder.refusal(), c.refusal) << c.path;
  }
  StreamDecoder decoder;
  // A null path is refused; its reason is not checked.
  EXPECT_FALSE(decoder.open(nullptr));
}

// A copy cut short plays what it holds, up to its last whole page.
TEST_F(StreamDecoderTest, FileCutShortPlaysWhatThereIs) {
  const std::string whole = readFile(*longPath);
  const std::string path = writeFile(makeTempDir(), "cut.ogg", whole.substr(0, whole.size() / 2));
  // vorbisfile's decode of the same truncated copy is the reference that the decoder must match
  // exactly.
  const std::vector<int16_t> kept = decodeToStereo(path);
  ASSERT_GT(kept.size(), 0u);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(path.c_str()));
  EXPECT_TRUE(decoder.cutShort());
  EXPECT_EQ(decoder.trackFrames(), static_cast<int64_t>(kept.size() / 2));
  decoder.restart(-1, kRate);
  // Renders 10 frames past the end, but only the first pass is compared.
  const Rendered rendered = render(decoder, decoder.trackFrames() + 10, kChunkFrames);
  EXPECT_EQ(slice(rendered.samples, 0, decoder.trackFrames()), kept);
  // A copy that is merely cut short does not count as damaged.
  EXPECT_FALSE(decoder.damaged());

  StreamDecoder whole_;
  ASSERT_TRUE(whole_.open(longPath->c_str()));
  EXPECT_FALSE(whole_.cutShort());
}

// Pages missing from the middle (not right after the headers, where they
// would pass for a stream that starts late): what follows them still plays.
TEST_F(StreamDecoderTest, HoleInTheFileIsSkippedAndTold) {
  std::string bytes = readFile(*longPath);
  // Removes a fifth of the bytes starting at 45% of the file; for a file of 100000 bytes that is
  // bytes 45000 to 64999.
  bytes.erase(bytes.size() * 45 / 100, bytes.size() / 5);
  const std::string path = writeFile(makeTempDir(), "hole.ogg", bytes);
  // The reference is the intact file, so `frames` is the whole track's length.
  const std::vector<int16_t> track = decodeToStereo(*longPath);
  const long frames = static_cast<long>(track.size() / 2);
  StreamDecoder decoder;
  ASSERT_TRUE(decoder.open(path.c_str()));
  EXPECT_FALSE(decoder.cutShort());
  decoder.restart(-1, kRate);
  // Damage is reported only once decoding reaches the hole, not at restart.
  EXPECT_FALSE(decoder.damaged());
  const Rendered rendered = render(decoder, frames, kChunkFrames);
  EXPECT_TRUE(decoder.damaged());
  // The end of the track follows the hole.
  EXPECT_NE(std::search(rendered.samples.begin(), rendered.samples.end(), track.end() - 2000,
                        track.end()),
            rendered.samples.end());
}

}  // namespace
