// sandcapture, run as a child process: the same frames on every run, the
// asked number and size of pictures with sound of exactly the same length,
// the sand picture where the demo puts it, a video that ffprobe reads back
// in each container --out offers with the asked frames and duration, the same
// bytes whatever the number of render workers, and its refusals and failures:
// a full disk, an encoder that leaves a broken video, a stopped worker or
// encoder, each in one line that leaves the previous output as it was; and
// what is no failure: a capture stopped and continued with its process group
// (Ctrl-Z, fg), an encoder slow but working; and a result on the disk, under
// strace's eye, before its name, and its name before the line that says so.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/sand_picture.h"
#include "tests/platform/vorbis_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/sandcapture/png_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;  // a quarter of the demo's 1024 x 768
constexpr int kHeight = 240;
constexpr int kSoundRate = 44100;
constexpr std::array<uint8_t, 3> kBackground = {26, 26, 51};  // clear colour (0.1, 0.1, 0.2)

const std::string kDataDir = std::string(SAND_SOURCE_DIR) + "/data";

ProcessResult capture(const std::vector<std::string>& arguments, const std::string& workingDir,
                      const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  std::vector<std::string> command = {SANDCAPTURE_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.workingDir = workingDir;
  options.environment = environment;
  options.timeoutSeconds = 120;
  return runProcess(command, options);
}

// --frames capture of the real demo at the test size.
ProcessResult captureFrames(const std::string& dir, int seconds, int fps) {
  return capture(
      {"--data", kDataDir, "--seconds", std::to_string(seconds), "--fps", std::to_string(fps),
       "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--frames", dir},
      fs::path(dir).parent_path().string());
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return {names.begin(), names.end()};
}

std::string frameName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%05d.png", k);
  return name;
}

// What a --frames folder holds, sorted by name.
std::vector<std::string> expectedNames(int frames) {
  std::vector<std::string> names = {"audio.wav"};
  for (int k = 0; k < frames; ++k) {
    names.push_back(frameName(k));
  }
  return names;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  std::array<uint8_t, 3> at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
  }
  return picture;
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

uint32_t little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

struct Wav {
  uint32_t rate = 0, channels = 0, bits = 0, dataBytes = 0;
  std::vector<int16_t> samples;  // interleaved
};

// The canonical 44-byte header the tool writes, then the samples.
Wav readWav(const std::string& path) {
  const std::string bytes = readFile(path);
  Wav wav;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") ||
      bytes.compare(36, 4, "data") != 0 || little(bytes, 20, 2) != 1) {
    return wav;
  }
  wav.channels = little(bytes, 22, 2);
  wav.rate = little(bytes, 24, 4);
  wav.bits = little(bytes, 34, 2);
  wav.dataBytes = little(bytes, 40, 4);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    wav.samples.push_back(static_cast<int16_t>(little(bytes, at, 2)));
  }
  return wav;
}

// The first `frames` stereo frames of an Ogg Vorbis file, decoded plainly.
std::vector<int16_t> decodeStart(const std::string& path, size_t frames) {
  OggVorbis_File file;
  std::vector<int16_t> samples;
  if (ov_fopen(path.c_str(), &file) != 0)
    return samples;
  char buffer[4096];
  int section = 0;
  long got;
  while (samples.size() < 2 * frames &&
         (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
    const auto* read = reinterpret_cast<const int16_t*>(buffer);
    samples.insert(samples.end(), read, read + got / 2);
  }
  ov_clear(&file);
  samples.resize(std::min(samples.size(), 2 * frames));
  return samples;
}

// Screen colours of the sand picture's pixels: the scene reads the stored B,
// G, R bytes as R, G, B.
std::set<std::array<uint8_t, 3>> sandColours() {
  std::set<std::array<uint8_t, 3>> colours;
  SDL_Surface* picture = loadSandPicture(dataPath("05sand06.bmp").c_str());
  if (picture == nullptr)
    return colours;
  SDL_LockSurface(picture);
  for (int y = 0; y < picture->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch;
    for (int x = 0; x < picture->w; ++x)
      colours.insert({row[4 * x], row[4 * x + 1], row[4 * x + 2]});
  }
  SDL_UnlockSurface(picture);
  SDL_FreeSurface(picture);
  return colours;
}

// One capture of the real demo shared by the frame tests: 3 s at 5 fps.
class SandcaptureFrames : public testing::Test {
 protected:
  static constexpr int kSeconds = 3;
  static constexpr int kFps = 5;

  static void SetUpTestSuite() {
    scratch_ = makeTempDir();
    result_ = captureFrames(scratch_ + "/first", kSeconds, kFps);
  }
  static void TearDownTestSuite() { fs::remove_all(scratch_); }

  void SetUp() override { ASSERT_EQ(result_.exitStatus, 0) << result_.err; }

  static std::string frame(int k) { return scratch_ + "/first/" + frameName(k); }

  static std::string scratch_;
  static ProcessResult result_;
};

std::string SandcaptureFrames::scratch_;
ProcessResult SandcaptureFrames::result_;

TEST_F(SandcaptureFrames, TwoCapturesOfTheSameSecondsAreByteIdenticalAndTheFramesMove) {
  ProcessResult second = captureFrames(scratch_ + "/second", kSeconds, kFps);
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  const std::vector<std::string> names = namesIn(scratch_ + "/first");
  ASSERT_EQ(names, expectedNames(kSeconds * kFps));
  ASSERT_EQ(namesIn(scratch_ + "/second"), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(readFile(scratch_ + "/first/" + name) == readFile(scratch_ + "/second/" + name))
        << name;
  }
  for (int k = 1; k < kSeconds * kFps; ++k) {
    EXPECT_FALSE(readFile(frame(k - 1)) == readFile(frame(k)))
        << "frames " << k - 1 << " and " << k;
  }
}

TEST_F(SandcaptureFrames, AFrameShowsItsOwnTimeWhateverTheFrameRate) {
  // Frame 2k at 10 fps and frame k at 5 fps both stand at k x 200 ms of music
  // and timer; the sand follows the music in fixed ticks, so they match.
  const std::string faster = scratch_ + "/faster";
  ProcessResult result = captureFrames(faster, 1, 2 * kFps);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (int k = 0; k < kFps; ++k) {
    EXPECT_TRUE(readFile(faster + "/" + frameName(2 * k)) == readFile(frame(k))) << k;
    EXPECT_FALSE(readFile(faster + "/" + frameName(2 * k + 1)) == readFile(frame(k))) << k;
  }
}

TEST_F(SandcaptureFrames, ShowThePictureInItsStartCellsAndChangeThereByTheFirstBeat) {
  // Where the demo's lower half of the box shows the picture: (512, 480) of
  // 1024 x 768, and a few points around it.
  const std::vector<std::array<int, 2>> points = {{160, 150}, {150, 156}, {175, 147}, {140, 152}};
  const Picture first = readPng(frame(0));
  const Picture second = readPng(frame(1));      // 200 ms
  const Picture afterBeat = readPng(frame(11));  // 2200 ms, past the beat at 2107 ms
  ASSERT_EQ(first.width, kWidth);
  ASSERT_EQ(second.width, kWidth);
  ASSERT_EQ(afterBeat.width, kWidth);
  EXPECT_EQ(first.at(160, 94), kBackground);  // above the sand, inside the box
  EXPECT_EQ(second.at(160, 94), kBackground);

  const std::set<std::array<uint8_t, 3>> picture = sandColours();
  ASSERT_FALSE(picture.empty());
  std::set<std::array<uint8_t, 3>> seen;
  for (const auto& [x, y] : points) {
    EXPECT_EQ(picture.count(first.at(x, y)), 1u) << x << "," << y;
    EXPECT_EQ(picture.count(second.at(x, y)), 1u) << x << "," << y;
    seen.insert(second.at(x, y));
  }
  EXPECT_GE(seen.size(), 3u) << "the picture's colours, not one flat colour";

  // Where the sand lies at the start, most pixels have changed by the beat.
  int changed = 0, total = 0;
  for (int y = 140; y < 160; ++y) {
    for (int x = 130; x < 190; ++x, ++total) {
      changed += afterBeat.at(x, y) != first.at(x, y);
    }
  }
  EXPECT_GT(changed, total / 2);
}

TEST(SandcaptureOutput, OneSecondAtThirtyFpsIsThirtyPicturesAndOneSecondOfTheMusic) {
  const std::string scratch = makeTempDir();
  const ProcessResult result = captureFrames(scratch + "/frames", 1, 30);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  ASSERT_EQ(namesIn(scratch + "/frames"), expectedNames(30));
  for (int k = 0; k < 30; ++k) {
    const std::string png = readFile(scratch + "/frames/" + frameName(k));
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian32(png, 16), uint32_t(kWidth)) << k;
    EXPECT_EQ(bigEndian32(png, 20), uint32_t(kHeight)) << k;
  }
  const Wav wav = readWav(scratch + "/frames/audio.wav");
  EXPECT_EQ(wav.rate, uint32_t(kSoundRate));
  EXPECT_EQ(wav.channels, 2u);
  EXPECT_EQ(wav.bits, 16u);
  EXPECT_EQ(wav.dataBytes, uint32_t(kSoundRate * 4));
  EXPECT_TRUE(wav.samples == decodeStart(dataPath("05reer06.ogg"), kSoundRate))
      << "the first second of the music";
  fs::remove_all(scratch);
}

TEST(SandcaptureOutput, SoundLongerThanTheTrackLoopsItFromTheStart) {
  const std::string scratch = makeTempDir();
  const std::string data = scratch + "/data";
  fs::create_directory(data);
  for (const char* name : {"05sand06.bmp", "05font06.bmp", "05font06.ini"}) {
    fs::copy_file(dataPath(name), data + "/" + name);
  }
  constexpr long kTrackFrames = kSoundRate / 4;  // a quarter second
  writeToneFile(data + "/05reer06.ogg", kSoundRate, 2, kTrackFrames);
  const std::vector<int16_t> track = decodeToStereo(data + "/05reer06.ogg");
  ASSERT_EQ(track.size(), size_t(2 * kTrackFrames));

  const ProcessResult result = capture(
      {"--data", "data", "--seconds", "1", "--fps", "4", "--size", "64x48", "--frames", "out"},
      scratch);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Wav wav = readWav(scratch + "/out/audio.wav");
  ASSERT_EQ(wav.samples.size(), size_t(2 * kSoundRate));
  size_t mismatches = 0;
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    mismatches += wav.samples[i] != track[i % track.size()];
  }
  EXPECT_EQ(mismatches, 0u);
  fs::remove_all(scratch);
}

// ffprobe's view of one stream of a video: its key=value lines.
std::map<std::string, std::string> probeStream(const std::string& path, const std::string& which) {
  const ProcessResult probe = runProcess(
      {"/bin/sh", "-c",
       "ffprobe -v error -count_frames -select_streams " + which +
           " -show_entries stream=codec_name,pix_fmt,width,height,nb_read_frames,duration,"
           "sample_rate,channels:stream_tags=DURATION -of default=noprint_wrappers=1 '" +
           path + "'"});
  std::map<std::string, std::string> entries;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      entries[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return entries;
}

// A stream's length in seconds: its duration, or in Matroska, which has none
// per stream, its DURATION tag ("00:00:02.007000000"); -1 when neither.
double streamSeconds(const std::map<std::string, std::string>& stream) {
  const auto duration = stream.find("duration");
  if (duration != stream.end() && duration->second != "N/A")
    return std::stod(duration->second);
  const auto tag = stream.find("TAG:DURATION");
  if (tag == stream.end())
    return -1;
  int hours = 0, minutes = 0;
  double seconds = 0;
  return std::sscanf(tag->second.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) == 3
             ? hours * 3600.0 + minutes * 60.0 + seconds
             : -1;
}

bool haveFfmpeg() {
  return runProcess({"/bin/sh", "-c", "command -v ffmpeg && command -v ffprobe"}).exitStatus == 0;
}

struct VideoKind {
  const char* name;  // the --out file
  const char* videoCodec;
  const char* audioCodec;
  double tolerance;  // seconds; WebM shifts both streams by Opus's 6.5 ms start padding
};

void PrintTo(const VideoKind& kind, std::ostream* out) {
  *out << kind.name;
}

class SandcaptureVideo : public testing::TestWithParam<VideoKind> {};

TEST_P(SandcaptureVideo, HoldsTheAskedFramesAndDurationWithStereoSoundAt48kHz) {
  if (!haveFfmpeg()) {
    GTEST_SKIP() << "no ffmpeg or ffprobe on this machine";
  }
  const VideoKind& kind = GetParam();
  const std::string scratch = makeTempDir();
  const ProcessResult result = capture({"--data", kDataDir, "--seconds", "2", "--fps", "12",
                                        "--size", "320x240", "--out", kind.name},
                                       scratch);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(namesIn(scratch), std::vector<std::string>{kind.name});

  const std::string video = scratch + "/" + kind.name;
  const auto videoStream = probeStream(video, "v:0");
  EXPECT_EQ(videoStream.at("codec_name"), kind.videoCodec);
  EXPECT_EQ(videoStream.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(videoStream.at("width"), "320");
  EXPECT_EQ(videoStream.at("height"), "240");
  EXPECT_EQ(videoStream.at("nb_read_frames"), "24");
  EXPECT_NEAR(streamSeconds(videoStream), 2.0, kind.tolerance);
  const auto audioStream = probeStream(video, "a:0");
  EXPECT_EQ(audioStream.at("codec_name"), kind.audioCodec);
  EXPECT_EQ(audioStream.at("sample_rate"), "48000");
  EXPECT_EQ(audioStream.at("channels"), "2");
  EXPECT_NEAR(streamSeconds(audioStream), 2.0, kind.tolerance);
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SandcaptureVideo,
                         testing::Values(VideoKind{"v.mp4", "h264", "aac", 1e-6},
                                         VideoKind{"v.webm", "vp9", "opus", 0.01}),
                         [](const testing::TestParamInfo<VideoKind>& info) {
                           return std::string(info.param.name).substr(2);
                         });

// Each refusal is one line of its own and a pointer to --help, not the whole
// usage, and nothing is written.
TEST(SandcaptureRefuses, BadArgumentsWithOneLineTheHelpHintAndStatusTwo) {
  const std::string scratch = makeTempDir();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--frames"},
      {"--bogus", "--frames", "d"},
      {"--fps", "0", "--frames", "d"},
      {"--fps", "12x", "--frames", "d"},
      {"--seconds", "-1", "--frames", "d"},
      {"--size", "320", "--frames", "d"},
      {"--out", "v.mp4", "--frames", "d"},
      {"--size", "320x320", "--frames", "d"},
      {"--size", "1920x1080", "--out", "v.mp4"},
      {"--size", "12x9", "--out", "v.mp4"},  // 4:3, but odd lines for H.264 4:2:0
      {"--data", kDataDir, "--seconds", "1", "--size", "64x48", "--out", "v.avi"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& a : arguments)
      shown += a + " ";
    const ProcessResult result = capture(arguments, scratch);
    EXPECT_EQ(result.exitStatus, 2) << shown;
    EXPECT_EQ(result.err.rfind("sandcapture: ", 0), 0u) << shown << result.err;
    const size_t firstEnd = result.err.find('\n');
    EXPECT_EQ(result.err.substr(firstEnd + 1), "Try 'sandcapture --help'.\n")
        << shown << result.err;
    EXPECT_EQ(result.out, "") << shown;
  }
  EXPECT_TRUE(namesIn(scratch).empty());
  const ProcessResult square = capture({"--size", "320x320", "--frames", "d"}, scratch);
  EXPECT_NE(square.err.find("4:3"), std::string::npos) << square.err;
  const ProcessResult avi = capture({"--out", "clip.avi"}, scratch);
  EXPECT_NE(avi.err.find(".mp4, .mov, .mkv or .webm"), std::string::npos) << avi.err;
  fs::remove_all(scratch);
}

TEST(SandcaptureRefuses, VideoWithoutFfmpegOrWhenItFailsAndLeavesNothingBehind) {
  const std::string scratch = makeTempDir();
  const std::string emptyBin = scratch + "/empty-bin";
  const std::string brokenBin = scratch + "/broken-bin";
  fs::create_directory(emptyBin);
  fs::create_directory(brokenBin);
  // An encoder that reads nothing, says why and gives up.
  writeFile(brokenBin, "ffmpeg", "#!/bin/sh\necho 'encoder gave up' >&2\nexit 3\n");
  fs::permissions(brokenBin + "/ffmpeg", fs::perms::owner_all);
  writeFile(brokenBin, "ffprobe", "#!/bin/sh\nexit 1\n");  // never reached
  fs::permissions(brokenBin + "/ffprobe", fs::perms::owner_all);

  const std::vector<std::string> arguments = {"--data", kDataDir,  "--seconds", "3",
                                              "--size", "320x240", "--out",     "v.mp4"};
  const ProcessResult missing = capture(arguments, scratch, {{"PATH", emptyBin}});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.err.find("ffmpeg"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("--frames"), std::string::npos) << missing.err;
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;

  const ProcessResult broken = capture(arguments, scratch, {{"PATH", brokenBin}});
  EXPECT_EQ(broken.exitStatus, 1);
  EXPECT_NE(broken.err.find("encoder gave up"), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("ffmpeg"), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("exit status 3"), std::string::npos) << broken.err;

  EXPECT_EQ(namesIn(scratch), (std::vector<std::string>{"broken-bin", "empty-bin"}));
  fs::remove_all(scratch);
}

TEST(SandcaptureRefuses, PicturesIntoAFolderThatHoldsFiles) {
  const std::string scratch = makeTempDir();
  fs::create_directory(scratch + "/full");
  writeFile(scratch + "/full", "keep.txt", "mine");
  const ProcessResult result = capture(
      {"--data", kDataDir, "--seconds", "1", "--size", "64x48", "--frames", "full"}, scratch);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("not empty"), std::string::npos) << result.err;
  EXPECT_EQ(namesIn(scratch), std::vector<std::string>{"full"});
  EXPECT_EQ(namesIn(scratch + "/full"), std::vector<std::string>{"keep.txt"});
  fs::remove_all(scratch);
}

// Each worker replays the simulation but draws only its own frames, after the
// frame before its first for the GL state that one leaves: the frames must
// come out exactly as one worker draws them all.
TEST(SandcaptureJobs, OneAndThreeWorkersGiveTheSamePicturesAndTheSameVideo) {
  const std::string scratch = makeTempDir();
  const auto captureWith = [&scratch](const std::string& jobs, const std::string& flag,
                                      const std::string& name) {
    const ProcessResult result = capture({"--data", kDataDir, "--seconds", "2", "--fps", "30",
                                          "--size", "320x240", "--jobs", jobs, flag, name},
                                         scratch);
    EXPECT_EQ(result.exitStatus, 0) << "--jobs " << jobs << " " << flag << "\n" << result.err;
  };
  captureWith("1", "--frames", "one");
  captureWith("3", "--frames", "three");
  const std::vector<std::string> names = namesIn(scratch + "/one");
  ASSERT_EQ(names, expectedNames(60));
  ASSERT_EQ(namesIn(scratch + "/three"), names);
  for (const std::string& name : names) {
    EXPECT_TRUE(readFile(scratch + "/one/" + name) == readFile(scratch + "/three/" + name)) << name;
  }
  if (haveFfmpeg()) {
    captureWith("1", "--out", "one.mp4");
    captureWith("3", "--out", "three.mp4");
    const std::string video = readFile(scratch + "/one.mp4");
    EXPECT_FALSE(video.empty());
    EXPECT_TRUE(video == readFile(scratch + "/three.mp4"));
  }
  fs::remove_all(scratch);
}

// /proc/PID/stat: "PID (COMMAND) STATE PARENT ...".
std::vector<pid_t> childrenNamed(pid_t parent, const std::string& command) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = readFile(entry.path().string() + "/stat");
    const size_t open = stat.find(" (");
    const size_t close = stat.rfind(") ");
    if (open == std::string::npos || close == std::string::npos || close < open) {
      continue;
    }
    std::istringstream after(stat.substr(close + 2));
    std::string state;
    pid_t parentPid = 0;
    after >> state >> parentPid;
    if (parentPid == parent && stat.substr(open + 2, close - open - 2) == command) {
      children.push_back(static_cast<pid_t>(std::stol(stat.substr(0, open))));
    }
  }
  return children;
}

TEST(SandcaptureJobs, AWorkerKilledMidCaptureFailsItInOneLineAndLeavesNothing) {
  const std::string scratch = makeTempDir();
  const std::string logs = makeTempDir();  // apart, so that scratch holds only the capture
  ProcessOptions options;
  options.workingDir = scratch;
  BackgroundProcess capture({SANDCAPTURE_PATH, "--data", kDataDir, "--seconds", "60", "--fps", "30",
                             "--size", "320x240", "--jobs", "2", "--frames", "pass"},
                            options, logs + "/out.txt", logs + "/err.txt");
  // Mid-capture: the first frames are in the half-written folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool started = false;
  while (!started && capture.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const std::string& name : namesIn(scratch)) {
      started = started || fs::exists(scratch + "/" + name + "/" + frameName(3));
    }
  }
  ASSERT_TRUE(started);
  const std::vector<pid_t> captures = childrenNamed(getpid(), "sandcapture");
  ASSERT_EQ(captures.size(), 1u);
  const std::vector<pid_t> workers = childrenNamed(captures[0], "sandcapture");
  ASSERT_EQ(workers.size(), 2u);
  ASSERT_EQ(kill(workers[1], SIGKILL), 0);

  EXPECT_EQ(capture.waitFor(60), 1);
  std::istringstream err(readFile(logs + "/err.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) {
    if (line.find(" frames (") == std::string::npos) {  // not a progress line
      lines.push_back(line);
    }
  }
  ASSERT_EQ(lines.size(), 1u) << err.str();
  EXPECT_NE(lines[0].find("render worker"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("signal 9"), std::string::npos) << lines[0];
  EXPECT_TRUE(namesIn(scratch).empty());
  fs::remove_all(scratch);
  fs::remove_all(logs);
}

// --- a capture that fails late: one line, and the previous output stays

constexpr char kPrevious[] = "the previous video\n";

// A second of video at a small size, into v.mp4: quick, for the failures.
const std::vector<std::string> kSmallVideo = {"--data", kDataDir, "--seconds", "1",     "--fps",
                                              "4",      "--size", "64x48",     "--out", "v.mp4"};

// After a failed capture: v.mp4 as it was before, and nothing else in `scratch`.
void expectThePreviousVideoAlone(const std::string& scratch, const std::string& what) {
  EXPECT_EQ(namesIn(scratch), std::vector<std::string>{"v.mp4"}) << what;
  EXPECT_EQ(readFile(scratch + "/v.mp4"), kPrevious) << what;
}

// Standard error's lines other than progress lines: sandcapture's own, and
// ffmpeg's when it ran.
std::vector<std::string> linesSaid(const std::string& err) {
  static const std::regex progress(R"(sandcapture: \d+/\d+ frames \(\d+%\).*)");
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_match(line, progress)) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> ownLines(const std::string& err) {
  std::vector<std::string> own;
  for (const std::string& line : linesSaid(err)) {
    if (line.rfind("sandcapture: ", 0) == 0) {
      own.push_back(line);
    }
  }
  return own;
}

// An executable shell script `dir`/`name`.
std::string writeScript(const std::string& dir, const std::string& name, const std::string& body) {
  const std::string path = writeFile(dir, name, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

std::string realProgram(const std::string& name) {
  const ProcessResult found = runProcess({"/bin/sh", "-c", "command -v " + name});
  return found.exitStatus == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

// Mounts a tmpfs of `kib` KiB on `dir` in a mount namespace of this test
// process's own, which nothing outside sees and which ends with it. Empty
// when mounted, otherwise why not.
std::string mountSmallDisk(const std::string& dir, long kib) {
  if (unshare(CLONE_NEWNS) != 0) {
    return std::string("cannot make a mount namespace: ") + std::strerror(errno);
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  }
  const std::string size = "size=" + std::to_string(kib) + "k";
  if (mount("sandtest", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  return "";
}

long pagesFor(uintmax_t bytes) {
  const uintmax_t page = static_cast<uintmax_t>(sysconf(_SC_PAGESIZE));
  return static_cast<long>((bytes + page - 1) / page);
}

long kibOfPages(long pages) {
  return pages * sysconf(_SC_PAGESIZE) / 1024;
}

constexpr uintmax_t kWavBytesPerSecond = 44 + kSoundRate * 4;  // header and one second

TEST(SandcaptureFullDisk, AVideoCutShortAtItsEndIsOneLineAndTheOldVideoStays) {
  if (!haveFfmpeg()) {
    GTEST_SKIP() << "no ffmpeg or ffprobe on this machine";
  }
  const std::string scratch = makeTempDir();
  const std::vector<std::string> arguments = {"--data", kDataDir, "--seconds", "1",     "--fps",
                                              "60",     "--size", "320x240",   "--out", "v.mp4"};
  // The same capture on a roomy disk gives the video's size, the same bytes
  // every time. Two pages short of the sound, the old video and the new one,
  // ffmpeg can write every frame but not the index at the end, and still
  // exits with status 0.
  const ProcessResult roomy = capture(arguments, scratch);
  ASSERT_EQ(roomy.exitStatus, 0) << roomy.err;
  const uintmax_t videoBytes = fs::file_size(scratch + "/v.mp4");
  const std::string disk = scratch + "/disk";
  fs::create_directory(disk);
  const long pages =
      pagesFor(kWavBytesPerSecond) + pagesFor(sizeof kPrevious) + pagesFor(videoBytes) - 2;
  const std::string refused = mountSmallDisk(disk, kibOfPages(pages));
  if (!refused.empty()) {
    fs::remove_all(scratch);
    GTEST_SKIP() << refused << "; the stand-in encoder's test covers a broken video";
  }
  writeFile(disk, "v.mp4", kPrevious);

  const ProcessResult full = capture(arguments, disk);
  EXPECT_EQ(full.exitStatus, 1) << full.err;
  const std::vector<std::string> own = ownLines(full.err);
  ASSERT_EQ(own.size(), 1u) << full.err;
  EXPECT_NE(own[0].rfind("sandcapture: wrote ", 0), 0u) << own[0];
  EXPECT_EQ(namesIn(disk), std::vector<std::string>{"v.mp4"});
  EXPECT_EQ(readFile(disk + "/v.mp4"), kPrevious);
  umount2(disk.c_str(), MNT_DETACH);
  fs::remove_all(scratch);
}

TEST(SandcaptureFullDisk, PicturesThatDoNotFitAreOneLineWithNothingFromLibpng) {
  const std::string scratch = makeTempDir();
  // Room for the sound and a few pictures.
  const std::string refused = mountSmallDisk(scratch, kibOfPages(pagesFor(kWavBytesPerSecond) + 8));
  if (!refused.empty()) {
    fs::remove_all(scratch);
    GTEST_SKIP() << refused << "; the PNG writer's own test covers a failed write";
  }
  const ProcessResult result = capture(
      {"--data", kDataDir, "--seconds", "1", "--fps", "30", "--size", "320x240", "--frames", "f"},
      scratch);
  EXPECT_EQ(result.exitStatus, 1);
  const std::vector<std::string> lines = linesSaid(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_NE(lines[0].find(".png: No space left on device"), std::string::npos) << lines[0];
  EXPECT_TRUE(namesIn(scratch).empty());
  umount2(scratch.c_str(), MNT_DETACH);
  fs::remove_all(scratch);
}

TEST(SandcapturePng, AFailedWriteIsToldToTheCaptureAndLibpngPrintsNothing) {
  constexpr int kSide = 256;
  std::vector<uint8_t> noise(kSide * kSide * 3);  // does not compress below stdio's buffer
  uint32_t state = 1;
  for (uint8_t& byte : noise) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  std::string problem;
  testing::internal::CaptureStderr();
  const bool written = writePng("/dev/full", kSide, kSide, noise.data(), problem);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(written);
  EXPECT_EQ(problem, std::strerror(ENOSPC));
  EXPECT_EQ(printed, "");
}

// Encoder stand-ins that read every frame and exit with status 0 but leave
// no whole video; the capture must read the result back to see it.
struct BrokenVideo {
  const char* name;
  const char* script;  // {real} stands for the real ffmpeg
  const char* reason;  // in the capture's line
  bool needsFfmpeg;
};

TEST(SandcaptureRefuses, AVideoTheEncoderLeftBrokenInOneLineAndTheOldVideoStays) {
  const std::string ffprobe = realProgram("ffprobe");
  if (ffprobe.empty()) {
    GTEST_SKIP() << "no ffprobe on this machine to read a video back";
  }
  const std::string ffmpeg = realProgram("ffmpeg");
  const BrokenVideo cases[] = {
      {"cut short", R"(for last; do :; done
/bin/cat >/dev/null
printf '\000\000\000\040ftypisom\000\000\002\000isomiso2avc1mp41\000\000\000\010free' >"$last"
)",
       "(ffprobe: moov atom not found)", false},
      {"never written", "/bin/cat >/dev/null\n", "(ffprobe: No such file or directory)", false},
      {"two pictures, no sound",
       R"(for a; do shift; [ "$a" = 1:a:0 ] && a=0:v:0; set -- "$@" "$a"; done
exec {real} "$@"
)",
       "(2 video streams where one was due)", true},
  };
  for (const BrokenVideo& broken : cases) {
    if (broken.needsFfmpeg && ffmpeg.empty()) {
      continue;
    }
    const std::string scratch = makeTempDir();
    const std::string bin = makeTempDir();
    writeScript(bin, "ffmpeg",
                std::regex_replace(broken.script, std::regex(R"(\{real\})"), ffmpeg));
    writeFile(scratch, "v.mp4", kPrevious);
    const ProcessResult result = capture(
        kSmallVideo, scratch, {{"PATH", bin + ":" + fs::path(ffprobe).parent_path().string()}});
    EXPECT_EQ(result.exitStatus, 1) << broken.name;
    const std::vector<std::string> lines = linesSaid(result.err);
    ASSERT_EQ(lines.size(), 1u) << broken.name << "\n" << result.err;
    EXPECT_EQ(lines[0], "sandcapture: the video ffmpeg wrote is incomplete " +
                            std::string(broken.reason) + "; " + fs::canonical(scratch).string() +
                            "/v.mp4 is left as it was");
    expectThePreviousVideoAlone(scratch, broken.name);
    fs::remove_all(scratch);
    fs::remove_all(bin);
  }
}

// A child stopped with SIGSTOP mid-capture: a render worker, or the
// encoder's reader. The stand-in encoder reads every frame, then would go on
// for two minutes, longer than the test waits: the capture must end it, not
// wait for it.
struct StoppedChild {
  const char* name;
  bool encoder;
  const char* line;  // a regular expression
};

TEST(SandcaptureJobs, AStoppedChildFailsTheCaptureInOneLineWithinTheLimit) {
  const StoppedChild cases[] = {
      {"worker", false,
       R"(sandcapture: render worker ([12]) of 2 is stuck: frame (\d+) has not come in 5 s)"},
      {"encoder", true, R"(sandcapture: ffmpeg is stuck: it has not taken frame (\d+) in 5 s)"},
  };
  for (const StoppedChild& stopped : cases) {
    const std::string scratch = makeTempDir();
    const std::string tools = makeTempDir();  // apart, so that scratch holds only the capture
    writeScript(tools, "ffmpeg", "/bin/cat >/dev/null\nexec /bin/sleep 120\n");
    writeScript(tools, "ffprobe", "exit 1\n");  // never reached
    writeFile(scratch, "v.mp4", kPrevious);
    ProcessOptions options;
    options.workingDir = scratch;
    options.environment = {{"PATH", tools}, {"SANDCAPTURE_STALL_SECONDS", "5"}};
    BackgroundProcess capture({SANDCAPTURE_PATH, "--data", kDataDir, "--seconds", "10", "--fps",
                               "30", "--size", "320x240", "--jobs", "2", "--out", "v.mp4"},
                              options, tools + "/out.txt", tools + "/err.txt");
    // The encoder starts once the workers are set up: from then on frames flow.
    std::vector<pid_t> workers, readers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readers.empty() && capture.running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (pid_t pid : childrenNamed(getpid(), "sandcapture")) {
        workers = childrenNamed(pid, "sandcapture");
        for (pid_t encoder : childrenNamed(pid, "ffmpeg")) {
          readers = childrenNamed(encoder, "cat");
        }
      }
    }
    ASSERT_EQ(readers.size(), 1u) << stopped.name;
    ASSERT_EQ(workers.size(), 2u) << stopped.name;
    const pid_t target = stopped.encoder ? readers[0] : workers[1];
    ASSERT_EQ(kill(target, SIGSTOP), 0) << stopped.name;

    EXPECT_EQ(capture.waitFor(60), 1) << stopped.name;
    if (stopped.encoder) {
      kill(target, SIGKILL);  // the capture ended its stand-in, not the stand-in's own child
    }
    const std::string err = readFile(tools + "/err.txt");
    const std::vector<std::string> lines = linesSaid(err);
    ASSERT_EQ(lines.size(), 1u) << stopped.name << "\n" << err;
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, std::regex(stopped.line))) << lines[0];
    if (!stopped.encoder) {
      // Worker N of 2 draws frames N - 1, N + 1, ...
      EXPECT_EQ(std::stoi(parts[2]) % 2, std::stoi(parts[1]) - 1) << lines[0];
    }
    expectThePreviousVideoAlone(scratch, stopped.name);
    fs::remove_all(scratch);
    fs::remove_all(tools);
  }
}

// Running, stopped ('T') or another state letter of /proc/PID/stat; 0 when
// the process is gone.
char processState(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(") ");
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Ctrl-Z stops the capture's whole process group (the capture, its workers
// and ffmpeg) and fg continues it. Stopped for twice the stall limit, the
// capture goes on as if it had not been: the video of a capture never stopped.
TEST(SandcaptureJobs, ACaptureStoppedWithItsProcessGroupAndContinuedMakesTheSameVideo) {
  if (!haveFfmpeg()) {
    GTEST_SKIP() << "no ffmpeg or ffprobe on this machine";
  }
  const std::string scratch = makeTempDir();
  const std::string logs = makeTempDir();  // apart, so that scratch holds only the videos
  const auto command = [](const std::string& out) {
    return std::vector<std::string>{
        SANDCAPTURE_PATH, "--data",  kDataDir, "--seconds", "4",     "--fps", "30",
        "--size",         "320x240", "--jobs", "2",         "--out", out};
  };
  ProcessOptions options;
  options.workingDir = scratch;
  options.environment = {{"SANDCAPTURE_STALL_SECONDS", "3"}};
  options.timeoutSeconds = 120;
  const ProcessResult plain = runProcess(command("plain.mp4"), options);
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;

  options.ownProcessGroup = true;
  BackgroundProcess capture(command("stopped.mp4"), options, logs + "/out.txt", logs + "/err.txt");
  // Mid-capture: the first progress line (a tenth of the frames) is out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string said;
  while (said.find(" frames (") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    said = readFile(logs + "/err.txt");
  }
  ASSERT_NE(said.find(" frames ("), std::string::npos) << said;
  ASSERT_EQ(kill(-capture.pid(), SIGTSTP), 0);
  const std::string beforeStop = readFile(logs + "/err.txt");
  EXPECT_EQ(beforeStop.find("wrote"), std::string::npos) << "stopped before the end\n"
                                                         << beforeStop;
  for (int look = 0; look < 500 && processState(capture.pid()) != 'T'; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(processState(capture.pid()), 'T');
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_EQ(kill(-capture.pid(), SIGCONT), 0);

  EXPECT_EQ(capture.waitFor(120), 0) << readFile(logs + "/err.txt");
  EXPECT_EQ(namesIn(scratch), (std::vector<std::string>{"plain.mp4", "stopped.mp4"}));
  const std::string video = readFile(scratch + "/plain.mp4");
  EXPECT_FALSE(video.empty());
  EXPECT_TRUE(readFile(scratch + "/stopped.mp4") == video) << "the same bytes";
  fs::remove_all(scratch);
  fs::remove_all(logs);
}

// An encoder slower than the stall limit but working: busy on the processor
// (in its own process, no forks), or writing its video, for more than twice
// the limit before it takes the first frame, which is larger than the pipe,
// so that the capture waits on it. It is waited for. One that takes nothing
// and does nothing, or is stopped, is stuck.
struct SlowEncoder {
  const char* name;
  const char* script;  // {real} stands for the real ffmpeg
  const char* line;    // the capture's line when it fails; "" when it is to succeed
};

TEST(SandcaptureJobs, ASlowButWorkingEncoderIsWaitedForAndAStuckOneIsNot) {
  const std::string ffmpeg = realProgram("ffmpeg");
  const std::string ffprobe = realProgram("ffprobe");
  if (ffmpeg.empty() || ffprobe.empty()) {
    GTEST_SKIP() << "no ffmpeg or ffprobe on this machine";
  }
  const SlowEncoder cases[] = {
      {"busy", R"(exec /bin/bash -c 'end=$((${EPOCHREALTIME//[!0-9]/} + 5000000))
while ((${EPOCHREALTIME//[!0-9]/} < end)); do :; done
exec "$@"' busy {real} "$@"
)",
       ""},
      {"writing its video", R"(for last; do :; done
(for tick in $(seq 25); do sleep 0.2; echo 2>/dev/null >>"$last" || exit; done)
exec {real} "$@"
)",
       ""},
      {"taking nothing", "exec /bin/sleep 120\n",
       "ffmpeg is stuck: it has not taken frame 0 in 2 s"},
      {"stopped", "kill -STOP $$\nexec {real} \"$@\"\n",
       "ffmpeg is stuck: it has not taken frame 0 in 2 s"},
  };
  for (const SlowEncoder& slow : cases) {
    const std::string scratch = makeTempDir();
    const std::string bin = makeTempDir();
    writeScript(bin, "ffmpeg", std::regex_replace(slow.script, std::regex(R"(\{real\})"), ffmpeg));
    writeFile(scratch, "v.mp4", kPrevious);
    // A frame of 1024 x 768 is 2.25 MB, more than the capture's pipe holds.
    const ProcessResult result =
        capture({"--data", kDataDir, "--seconds", "1", "--fps", "4", "--size", "1024x768", "--jobs",
                 "1", "--out", "v.mp4"},
                scratch,
                {{"PATH", bin + ":" + fs::path(ffprobe).parent_path().string()},
                 {"SANDCAPTURE_STALL_SECONDS", "2"}});
    const std::vector<std::string> lines = linesSaid(result.err);
    if (*slow.line == '\0') {
      EXPECT_EQ(result.exitStatus, 0) << slow.name << "\n" << result.err;
      ASSERT_EQ(lines.size(), 1u) << slow.name << "\n" << result.err;
      EXPECT_EQ(lines[0].rfind("sandcapture: wrote ", 0), 0u) << slow.name << "\n" << lines[0];
      EXPECT_NE(readFile(scratch + "/v.mp4"), kPrevious) << slow.name;
    } else {
      EXPECT_EQ(result.exitStatus, 1) << slow.name;
      ASSERT_EQ(lines.size(), 1u) << slow.name << "\n" << result.err;
      EXPECT_EQ(lines[0], "sandcapture: " + std::string(slow.line)) << slow.name;
      expectThePreviousVideoAlone(scratch, slow.name);
    }
    fs::remove_all(scratch);
    fs::remove_all(bin);
  }
}

// After the last frame: an encoder that never finishes its video, or an
// ffprobe that never answers, each doing nothing (the stand-ins sleep for
// two minutes, longer than the test waits). The capture ends them within
// the limit.
struct NeverEnding {
  const char* name;
  const char* ffmpeg;
  const char* ffprobe;
  const char* reason;  // in the capture's line
};

TEST(SandcaptureJobs, AChildThatNeverEndsAfterTheLastFrameFailsTheCaptureWithinTheLimit) {
  const NeverEnding cases[] = {
      {"encoder", "/bin/cat >/dev/null\nexec /bin/sleep 120\n", "exit 1\n",
       "ffmpeg failed (made no progress for 3 s and was ended); its messages are above"},
      {"checker", "/bin/cat >/dev/null\n", "exec /bin/sleep 120\n",
       "the video ffmpeg wrote is incomplete (ffprobe, reading it back, made no progress for 3 "
       "s and was ended); {scratch}/v.mp4 is left as it was"},
  };
  for (const NeverEnding& never : cases) {
    const std::string scratch = makeTempDir();
    const std::string tools = makeTempDir();
    writeScript(tools, "ffmpeg", never.ffmpeg);
    writeScript(tools, "ffprobe", never.ffprobe);
    writeFile(scratch, "v.mp4", kPrevious);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result =
        capture(kSmallVideo, scratch, {{"PATH", tools}, {"SANDCAPTURE_STALL_SECONDS", "3"}});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitStatus, 1) << never.name;
    EXPECT_LT(took, std::chrono::seconds(60))
        << never.name << ": ended by the capture, not the sleep";
    const std::vector<std::string> lines = linesSaid(result.err);
    ASSERT_EQ(lines.size(), 1u) << never.name << "\n" << result.err;
    EXPECT_EQ(lines[0],
              "sandcapture: " + std::regex_replace(never.reason, std::regex(R"(\{scratch\})"),
                                                   fs::canonical(scratch).string()));
    expectThePreviousVideoAlone(scratch, never.name);
    fs::remove_all(scratch);
    fs::remove_all(tools);
  }
}

// The calls of a capture under strace -f -y that put its result on the disk,
// in the order made: "sync PATH", "rename FROM TO", and "wrote" for its line
// saying so.
constexpr char kDiskCallsTraced[] = "trace=fsync,fdatasync,rename,renameat,renameat2,write";

std::vector<std::vector<std::string>> diskCalls(const std::string& log) {
  static const std::regex sync(R"(\d+ +f(?:data)?sync\(\d+<([^>]*)>.*)");
  static const std::regex rename(
      R"re(\d+ +rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*)re");
  static const std::regex wrote(R"(\d+ +write\(2<[^>]*>, "sandcapture: wrote .*)");
  std::vector<std::vector<std::string>> calls;
  std::istringstream lines(log);
  std::smatch parts;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, parts, sync)) {
      calls.push_back({"sync", parts[1]});
    } else if (std::regex_match(line, parts, rename)) {
      calls.push_back({"rename", parts[1], parts[2]});
    } else if (std::regex_match(line, parts, wrote)) {
      calls.push_back({"wrote"});
    }
  }
  return calls;
}

// A power cut once the capture has said it wrote its result leaves the whole
// result under its name: each of its files is on the disk before the rename
// that names it, and the name itself before the line.
TEST(SandcaptureDurable, EveryFileIsOnTheDiskBeforeItsNameAndTheNameBeforeTheLine) {
  const std::string strace = realProgram("strace");
  if (strace.empty() || runProcess({strace, "-o", "/dev/null", "/bin/true"}).exitStatus != 0) {
    GTEST_SKIP() << "no strace that can trace here";
  }
  const std::vector<std::string> common = {"--data", kDataDir, "--seconds", "1",
                                           "--fps",  "4",      "--size",    "64x48"};
  const std::vector<std::vector<std::string>> results = {{"--frames", "f"}, {"--out", "v.mp4"}};
  for (const std::vector<std::string>& result : results) {
    if (result[0] == "--out" && !haveFfmpeg()) {
      continue;
    }
    const std::string scratch = fs::canonical(makeTempDir()).string();
    const std::string log = fs::canonical(makeTempDir()).string() + "/strace.txt";
    // -y names each descriptor's file; -s 4096 keeps the paths whole.
    std::vector<std::string> command = {
        strace, "-f", "-y", "-s", "4096", "-o", log, "-e", kDiskCallsTraced, SANDCAPTURE_PATH};
    command.insert(command.end(), common.begin(), common.end());
    command.insert(command.end(), result.begin(), result.end());
    ProcessOptions options;
    options.workingDir = scratch;
    options.timeoutSeconds = 120;
    const ProcessResult run = runProcess(command, options);
    ASSERT_EQ(run.exitStatus, 0) << result[1] << "\n" << run.err;
    const std::string target = scratch + "/" + result[1];
    const std::vector<std::vector<std::string>> calls = diskCalls(readFile(log));
    const auto at = [&calls](const std::vector<std::string>& call) {
      return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const auto named = std::find_if(calls.begin(), calls.end(), [&target](const auto& call) {
      return call[0] == "rename" && call[2] == target;
    });
    ASSERT_NE(named, calls.end()) << result[1] << ": no rename to it";
    const std::string staged = (*named)[1];
    const auto renamed = named - calls.begin();
    std::vector<std::string> synced = {staged};
    if (fs::is_directory(target)) {
      for (const std::string& name : namesIn(target)) {
        synced.push_back(staged + "/" + name);
      }
    }
    for (const std::string& path : synced) {
      EXPECT_LT(at({"sync", path}), renamed) << path << " on the disk before the rename";
    }
    const auto folderSynced =
        std::find(named, calls.end(), std::vector<std::string>{"sync", scratch});
    EXPECT_LT(folderSynced - calls.begin(), at({"wrote"}))
        << result[1] << ": its folder on the disk after the rename, before the line";
    EXPECT_LT(at({"wrote"}), static_cast<long>(calls.size())) << result[1];
    fs::remove_all(scratch);
    fs::remove_all(fs::path(log).parent_path());
  }
}

// ffmpeg found through a relative PATH entry is started by its absolute
// path, since the capture enters the data folder first.
struct RelativePath {
  const char* path;
  const char* folder;  // of the stand-in, in the capture's working directory
};

TEST(SandcaptureRefuses, NothingWhenPathFindsFfmpegThroughARelativeEntry) {
  const RelativePath cases[] = {{"bin", "bin"}, {"./bin/", "bin"}, {"/nonexistent:", "."}};
  for (const RelativePath& relative : cases) {
    const std::string scratch = makeTempDir();
    const std::string folder = scratch + "/" + relative.folder;
    fs::create_directories(folder);
    // Says by which path it was started, reads every frame, and fails in a way of its own.
    const std::string stand = writeScript(
        folder, "ffmpeg", "echo \"$0\" >" + scratch + "/started\n/bin/cat >/dev/null\nexit 3\n");
    writeScript(folder, "ffprobe", "exit 1\n");  // never reached
    const ProcessResult result = capture(kSmallVideo, scratch, {{"PATH", relative.path}});
    EXPECT_EQ(result.exitStatus, 1) << relative.path;
    EXPECT_EQ(ownLines(result.err),
              std::vector<std::string>{
                  "sandcapture: ffmpeg failed (exit status 3); its messages are above"})
        << relative.path << "\n"
        << result.err;
    const std::string started = readFile(scratch + "/started");
    ASSERT_FALSE(started.empty()) << relative.path;
    EXPECT_EQ(started[0], '/') << started;
    EXPECT_TRUE(fs::equivalent(started.substr(0, started.size() - 1), stand)) << started;
    fs::remove_all(scratch);
  }
}

// What to do when ffmpeg or the data is missing: the Debian package, and the
// source tree's script only to a build inside the tree; the folders looked in.
TEST(SandcaptureRefuses, MissingFfmpegOrMusicWithWhatToDoAndWhereItLooked) {
  const std::string scratch = fs::canonical(makeTempDir()).string();
  const std::string source = fs::canonical(SAND_SOURCE_DIR).string();
  // Installed trees away from the source: one without data, one whose music is damaged.
  const auto install = [&scratch](const std::string& prefix) {
    fs::create_directories(scratch + "/" + prefix + "/bin");
    fs::copy_file(SANDCAPTURE_PATH, scratch + "/" + prefix + "/bin/sandcapture");
    return scratch + "/" + prefix + "/bin/sandcapture";
  };
  const auto dataOf = [&scratch](const std::string& prefix) {
    return (fs::path(scratch) / prefix / "bin" / SAND_INSTALLED_DATA_DIR).lexically_normal();
  };
  const std::string bare = install("bare");
  const std::string damaged = install("damaged");
  fs::create_directories(dataOf("damaged"));
  writeFile(dataOf("damaged").string(), "05reer06.ogg", "not a sound file");
  fs::create_directories(scratch + "/work/nodata");
  fs::create_directories(scratch + "/empty");
  fs::create_directories(scratch + "/ffmpeg-only");
  writeScript(scratch + "/ffmpeg-only", "ffmpeg", "exit 0\n");  // no ffprobe beside it

  const std::string instead = " or use --frames DIR to write pictures and sound instead";
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string path;  // PATH
    std::string line;
  };
  const Case cases[] = {
      {SANDCAPTURE_PATH,
       {"--out", "v.mp4"},
       scratch + "/empty",
       "ffmpeg is not on PATH: install it (apt install ffmpeg, or " + source +
           "/scripts/install-deps.sh)" + instead},
      {bare,
       {"--out", "v.mp4"},
       scratch + "/empty",
       "ffmpeg is not on PATH: install it (apt install ffmpeg)" + instead},
      {bare,
       {"--out", "v.mp4"},
       scratch + "/ffmpeg-only",
       "ffprobe, which comes with ffmpeg and checks the video it writes, is not on PATH: "
       "install it (apt install ffmpeg)" +
           instead},
      {bare,
       {"--frames", "f"},
       "/usr/bin:/bin",
       "cannot read the music 05reer06.ogg in the working directory " + scratch + "/work nor in " +
           dataOf("bare").string() +
           ", the installed data folder; name the data folder with --data DIR"},
      {damaged,
       {"--frames", "f"},
       "/usr/bin:/bin",
       "cannot read the music 05reer06.ogg in " + dataOf("damaged").string() +
           ", the installed data folder"},
      {SANDCAPTURE_PATH,
       {"--data", "nodata", "--frames", "f"},
       "/usr/bin:/bin",
       "cannot read the music 05reer06.ogg in nodata"},
  };
  for (const Case& test : cases) {
    std::vector<std::string> command = {test.program};
    command.insert(command.end(), test.arguments.begin(), test.arguments.end());
    ProcessOptions options;
    options.workingDir = scratch + "/work";
    options.environment = {{"PATH", test.path}};
    const ProcessResult result = runProcess(command, options);
    EXPECT_EQ(result.exitStatus, 1) << test.line;
    EXPECT_EQ(result.err, "sandcapture: " + test.line + "\n");
  }
  EXPECT_EQ(namesIn(scratch + "/work"), std::vector<std::string>{"nodata"});
  fs::remove_all(scratch);
}

}  // namespace
