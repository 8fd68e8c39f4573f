// Start-up of the real main, linked with the sound-layer double and a spy on
// its SDL video calls: the version check, the sound and video calls in
// order, the video failures and a bad sand picture.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/common/bmp_writer.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Startup {
  ProcessResult result;
  std::string soundLog;
  std::string videoLog;
};

Startup runDemo(const std::string& dir, const std::string& version, const std::string& videoDriver,
                const Environment& environment = {}) {
  const std::string soundLog = dir + "/sound.log";
  const std::string videoLog = dir + "/video.log";
  ProcessOptions options;
  options.workingDir = dir;
  options.timeoutSeconds = 30;
  options.environment = {{"FAKE_SOUND_VERSION", version},
                         {"FAKE_SOUND_LOG", soundLog},
                         {"FAKE_VIDEO_LOG", videoLog},
                         {"SDL_VIDEODRIVER", videoDriver}};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  const ProcessResult result = runProcess({FAKE_DEMO_PATH}, options);
  return {result, readFile(soundLog), readFile(videoLog)};
}

void writeSandPicture(const std::string& dir, int width, int height) {
  writeBmp24(dir + "/05sand06.bmp", width, height, std::vector<uint8_t>(width * height * 3, 200));
}

const char kSoundStartup[] =
    "GetVersion\n"
    "Init 44100 1 0\n"
    "Stream_Open 05reer06.ogg 0x20000 0 0\n"
    "Stream_SetMode stream 2\n"
    "Stream_SetLoopCount stream -1\n";

const std::string kVideoInit = "SDL_Init 0x100020\n";  // SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE
const std::string kVideoSettings =
    "SDL_GetVideoInfo\n"
    "SDL_GL_SetAttribute SDL_GL_RED_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_GREEN_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_BLUE_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_DEPTH_SIZE 16\n"
    "SDL_GL_SetAttribute SDL_GL_DOUBLEBUFFER 1\n"
    "SDL_SetVideoMode 1024 768 desktop depth 0x80000002\n";  // SDL_FULLSCREEN | SDL_OPENGL

TEST(Startup, OldSoundLibraryPrintsTheVersionLineAndStopsBeforeAnythingElse) {
  const Startup startup = runDemo(makeTempDir(), "3.74", "dummy");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_EQ(startup.result.out,
            "Error : You are using the wrong FMOD DLL version!  You should be using FMOD 3.75\n");
  EXPECT_EQ(startup.result.err, "");
  EXPECT_EQ(startup.soundLog, "GetVersion\n");
  EXPECT_EQ(startup.videoLog, "");
}

// The spy quits after the first frame, through the demo's own exit path.
TEST(Startup, OffscreenStartUpRequestsTheVideoSettingsThenHidesTheCursorAndPlays) {
  const std::string dir = makeTempDir();
  writeSandPicture(dir, 128, 64);
  const Startup startup = runDemo(dir, "3.75", "offscreen");
  EXPECT_EQ(startup.result.exitStatus, 0);
  EXPECT_EQ(startup.result.out, "");
  EXPECT_EQ(startup.result.err, "");
  EXPECT_EQ(startup.videoLog, kVideoInit + kVideoSettings +
                                  "SDL_ShowCursor 0\n"
                                  "SDL_GL_SwapBuffers, cursor hidden\n"
                                  "SDL_Quit\n");
  EXPECT_EQ(startup.soundLog, std::string(kSoundStartup) +
                                  "Stream_Play 0 stream\n"
                                  "Stream_Stop stream\n");
}

struct VideoFailure {
  const char* name;
  const char* videoDriver;
  Environment environment;
  const char* message;   // the line up to SDL's error text
  std::string videoLog;  // the SDL calls up to the failure, then the shutdown
};

void PrintTo(const VideoFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class FailingVideo : public testing::TestWithParam<VideoFailure> {};

// The version exactly required passes; each failure prints its line with
// SDL's error text to standard error, shuts SDL down and exits with status 0.
TEST_P(FailingVideo, PrintsItsLineShutsSdlDownAndExitsWithStatusZero) {
  const VideoFailure& failure = GetParam();
  const Startup startup = runDemo(makeTempDir(), "3.75", failure.videoDriver, failure.environment);
  EXPECT_EQ(startup.result.exitStatus, 0);
  EXPECT_EQ(startup.result.out, "");
  const std::string& err = startup.result.err;
  EXPECT_EQ(err.rfind(failure.message, 0), 0u) << err;
  EXPECT_GT(err.size(), std::strlen(failure.message) + 1) << "no SDL error text: " << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(startup.soundLog, kSoundStartup);
  EXPECT_EQ(startup.videoLog, failure.videoLog);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailingVideo,
    testing::Values(VideoFailure{"UnknownDriver",
                                 "no-such-driver",
                                 {},
                                 "Video initialization failed: ",
                                 kVideoInit + "SDL_Quit\n"},
                    VideoFailure{"NoVideoInformation",
                                 "offscreen",
                                 {{"FAKE_VIDEO_QUERY_FAILS", "1"}},
                                 "Video query failed: ",
                                 kVideoInit + "SDL_GetVideoInfo fails\nSDL_Quit\n"},
                    // The dummy video driver has no OpenGL, so the mode cannot be set.
                    VideoFailure{"NoOpenGl",
                                 "dummy",
                                 {},
                                 "Video mode set failed: ",
                                 kVideoInit + kVideoSettings + "SDL_Quit\n"}),
    [](const testing::TestParamInfo<VideoFailure>& info) { return info.param.name; });

struct BadPicture {
  const char* name;
  int width;  // 0: no picture file at all
  int height;
  const char* problem;
};

class BadSandPicture : public testing::TestWithParam<BadPicture> {};

TEST_P(BadSandPicture, PrintsOneLineNamingTheFileAndExitsBeforeTheMusicStarts) {
  const BadPicture& bad = GetParam();
  const std::string dir = makeTempDir();
  if (bad.width > 0) {
    writeSandPicture(dir, bad.width, bad.height);
  }
  const Startup startup = runDemo(dir, "3.75", "offscreen");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_EQ(startup.result.out, "");
  const std::string& err = startup.result.err;
  EXPECT_EQ(err.rfind("Sand picture \"05sand06.bmp\" ", 0), 0u) << err;
  EXPECT_NE(err.find(bad.problem), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(startup.soundLog, kSoundStartup);  // never reached Stream_Play
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadSandPicture,
    testing::Values(BadPicture{"Missing", 0, 0, "cannot be opened: No such file or directory"},
                    BadPicture{"TooSmall", 64, 32, "is 64 x 32 pixels, but must be 128 x 64"},
                    BadPicture{"TooTall", 128, 65, "is 128 x 65 pixels"}),
    [](const testing::TestParamInfo<BadPicture>& info) { return info.param.name; });

TEST(Startup, NotABmpIsReportedAsSuch) {
  const std::string dir = makeTempDir();
  writeFile(dir, "05sand06.bmp", "this is not a picture");
  const Startup startup = runDemo(dir, "3.75", "offscreen");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_NE(startup.result.err.find("\"05sand06.bmp\" is not a BMP picture"), std::string::npos)
      << startup.result.err;
}

}  // namespace
