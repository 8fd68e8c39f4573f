// Start-up of the real main with a spy on its SDL video calls, linked with
// the sound-layer double (the version check, the sound and video calls in
// order, the video failures and a bad sand picture) and with the real sound
// layer (no display, data files the demo goes on without, and no audio
// device, whose line comes when the music starts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// Runs `program` in `dir` with the video driver asked for ("" for none).
Startup runProgram(const char* program, const std::string& dir, const std::string& videoDriver,
                   const Environment& environment, const std::vector<std::string>& arguments = {}) {
  const std::string soundLog = dir + "/sound.log";
  const std::string videoLog = dir + "/video.log";
  ProcessOptions options;
  options.workingDir = dir;
  options.timeoutSeconds = 30;
  options.environment = {
      {"FAKE_SOUND_LOG", soundLog}, {"FAKE_VIDEO_LOG", videoLog}, {"SDL_VIDEODRIVER", videoDriver}};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  std::vector<std::string> command = {program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ProcessResult result = runProcess(command, options);
  return {result, readFile(soundLog), readFile(videoLog)};
}

// The demo with the sound-layer double, reporting `version`.
Startup runDemo(const std::string& dir, const std::string& version, const std::string& videoDriver,
                Environment environment = {}, const std::vector<std::string>& arguments = {}) {
  environment.emplace_back("FAKE_SOUND_VERSION", version);
  return runProgram(FAKE_DEMO_PATH, dir, videoDriver, environment, arguments);
}

void writeSandPicture(const std::string& dir, int width, int height) {
  writeBmp24(dir + "/05sand06.bmp", width, height, std::vector<uint8_t>(width * height * 3, 200));
}

// The font files beside a test's sand picture, so that only what a test is
// about gets a line on standard error.
void copyFont(const std::string& dir) {
  for (const char* name : {"05font06.bmp", "05font06.ini"}) {
    std::filesystem::copy_file(dataPath(name), dir + "/" + name);
  }
}

const char kSoundStartup[] =
    "GetVersion\n"
    "Init 44100 1 0\n"
    "Stream_Open 05reer06.ogg 0x20000 0 0\n"
    "Stream_SetMode stream 2\n"
    "Stream_SetLoopCount stream -1\n";

// SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE, with frames waiting for the display.
const std::string kVideoInit = "SDL_Init 0x100020, sync to vblank 1\n";
const std::string kVideoSettings =
    "SDL_GetVideoInfo\n"
    "SDL_GL_SetAttribute SDL_GL_RED_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_GREEN_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_BLUE_SIZE 5\n"
    "SDL_GL_SetAttribute SDL_GL_DEPTH_SIZE 16\n"
    "SDL_GL_SetAttribute SDL_GL_DOUBLEBUFFER 1\n"
    "SDL_WM_SetCaption Sand demo, icon none\n"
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
  copyFont(dir);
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

// The command line: a window and frames that do not wait are asked of SDL
// as such (a viewer's own sync setting wins); help, version and a bad option
// answer before anything is opened.
TEST(Startup, OptionsReachTheVideoModeOrAnswerBeforeAnythingOpens) {
  // Each run logs into a folder of its own.
  const auto demoDir = [] {
    const std::string dir = makeTempDir();
    writeSandPicture(dir, 128, 64);
    copyFont(dir);
    return dir;
  };
  const std::string settings = kVideoSettings.substr(0, kVideoSettings.rfind("0x80000002"));
  const std::string running = "SDL_ShowCursor 0\nSDL_GL_SwapBuffers, cursor hidden\nSDL_Quit\n";
  const std::string init = "SDL_Init 0x100020, sync to vblank ";
  struct Case {
    std::vector<std::string> arguments;
    Environment environment;
    int status;
    std::string videoLog;
  } cases[] = {
      {{"--window"}, {}, 0, init + "1\n" + settings + "0x2\n" + running},
      {{"--no-vsync"}, {}, 0, init + "0\n" + kVideoSettings + running},
      {{"--window", "--no-vsync"},
       {{"SDL12COMPAT_SYNC_TO_VBLANK", "1"}},
       0,
       init + "1\n" + settings + "0x2\n" + running},
      {{"--help"}, {}, 0, ""},
      {{"--version"}, {}, 0, ""},
      {{"--window", "--fullscreen"}, {}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Startup startup = runDemo(demoDir(), "3.75", "offscreen", c.environment, c.arguments);
    EXPECT_EQ(startup.result.exitStatus, c.status) << startup.result.err;
    EXPECT_EQ(startup.videoLog, c.videoLog);
    EXPECT_EQ(startup.soundLog.empty(), c.videoLog.empty()) << startup.soundLog;
  }
  const Startup help = runDemo(demoDir(), "3.75", "offscreen", {}, {"--help"});
  EXPECT_EQ(help.result.out.rfind("usage: sanddemo [--window] [--no-vsync]\n", 0), 0u);
  EXPECT_EQ(runDemo(demoDir(), "3.75", "offscreen", {}, {"--version"}).result.out,
            "sanddemo 1.0.0\n");
  const Startup refused = runDemo(demoDir(), "3.75", "offscreen", {}, {"--fullscreen"});
  EXPECT_EQ(refused.result.out, "");
  EXPECT_EQ(refused.result.err.rfind("sanddemo: unknown option --fullscreen\nusage: sanddemo", 0),
            0u);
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
// SDL's error text to standard error, shuts SDL down and exits with status 1:
// a failure, to scripts and launchers.
TEST_P(FailingVideo, PrintsItsLineAndExitsWithStatusOne) {
  const VideoFailure& failure = GetParam();
  const Startup startup = runDemo(makeTempDir(), "3.75", failure.videoDriver, failure.environment);
  EXPECT_EQ(startup.result.exitStatus, 1);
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
                    // No display and no driver asked for: SDL falls back to
                    // its offscreen driver, and the demo would run unseen.
                    // (A runtime folder keeps the Wayland probe quiet.)
                    VideoFailure{"NoScreen",
                                 "",
                                 {{"XDG_RUNTIME_DIR", "/tmp"}},
                                 "Video initialization failed: no display ",
                                 kVideoInit + "SDL_Quit\n"},
                    VideoFailure{"NoVideoInformation",
                                 "offscreen",
                                 {{"FAKE_VIDEO_QUERY_FAILS", "1"}},
                                 "Video query failed: ",
                                 kVideoInit + "SDL_GetVideoInfo fails\nSDL_Quit\n"},
                    // The dummy video driver, asked for, has no OpenGL, so the
                    // mode cannot be set.
                    VideoFailure{"NoOpenGl",
                                 "dummy",
                                 {},
                                 "Video mode set failed: ",
                                 kVideoInit + kVideoSettings + "SDL_Quit\n"}),
    [](const testing::TestParamInfo<VideoFailure>& info) { return info.param.name; });

// With the real sound layer and no display, the video failure is the one
// line: the audio device opens when the music starts, after the video is up,
// so neither our line about it nor the sound library's own come first; nor
// does the Wayland library's note of a missing runtime folder, as over a
// remote shell. Asked for an audio driver that does not open, and left to
// the machine's own.
TEST(Startup, NoScreenWithTheRealSoundLayerPrintsTheVideoLineAlone) {
  for (const char* audioDriver : {"no-such-driver", ""}) {
    SCOPED_TRACE(audioDriver);
    const std::string dir = makeTempDir();
    std::filesystem::copy_file(dataPath("05reer06.ogg"), dir + "/05reer06.ogg");
    const Startup startup = runProgram(SPIED_DEMO_PATH, dir, "",
                                       {{"XDG_RUNTIME_DIR", ""}, {"SDL_AUDIODRIVER", audioDriver}});
    EXPECT_EQ(startup.result.exitStatus, 1);
    EXPECT_EQ(startup.result.out, "");
    const std::string& err = startup.result.err;
    EXPECT_EQ(err.rfind("Video initialization failed: no display ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(startup.videoLog, kVideoInit + "SDL_Quit\n");
  }
}

struct BadPicture {
  const char* name;
  int width;  // 0: no picture file at all
  int height;
  const char* problem;
  bool advice;  // a second line: where the demo looked, and how to start it there
};

void PrintTo(const BadPicture& bad, std::ostream* out) {
  *out << bad.name;
}

class BadSandPicture : public testing::TestWithParam<BadPicture> {};

TEST_P(BadSandPicture, NamesTheFileAndExitsBeforeTheMusic) {
  const BadPicture& bad = GetParam();
  const std::string dir = makeTempDir();
  if (bad.width > 0) {
    writeSandPicture(dir, bad.width, bad.height);
  }
  const Startup startup = runDemo(dir, "3.75", "offscreen");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_EQ(startup.result.out, "");
  const std::string& err = startup.result.err;
  const size_t firstEnd = err.find('\n');
  const std::string first = err.substr(0, firstEnd);
  const std::string rest = err.substr(firstEnd + 1);
  EXPECT_EQ(first.rfind("Sand picture \"05sand06.bmp\" ", 0), 0u) << err;
  EXPECT_NE(first.find(bad.problem), std::string::npos) << err;
  if (bad.advice) {
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << err;
    EXPECT_NE(rest.find("working directory, " + std::filesystem::canonical(dir).string() + ":"),
              std::string::npos)
        << err;
    EXPECT_NE(rest.find("data/ in the source tree"), std::string::npos) << err;
    EXPECT_NE(rest.find("scripts/run.sh"), std::string::npos) << err;
  } else {
    EXPECT_EQ(rest, "") << err;
  }
  EXPECT_EQ(startup.soundLog, kSoundStartup);  // never reached Stream_Play
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadSandPicture,
    testing::Values(
        BadPicture{"Missing", 0, 0, "cannot be opened: No such file or directory", true},
        BadPicture{"TooSmall", 64, 32, "is 64 x 32 pixels, but must be 128 x 64", false},
        BadPicture{"TooTall", 128, 65, "is 128 x 65 pixels", false}),
    [](const testing::TestParamInfo<BadPicture>& info) { return info.param.name; });

TEST(Startup, NotABmpIsReportedAsSuch) {
  const std::string dir = makeTempDir();
  writeFile(dir, "05sand06.bmp", "this is not a picture");
  const Startup startup = runDemo(dir, "3.75", "offscreen");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_NE(startup.result.err.find("\"05sand06.bmp\" is not a BMP picture"), std::string::npos)
      << startup.result.err;
}

struct DataFileCase {
  const char* name;
  const char* leftOut;   // the data file not there, or null
  bool lineFeedMetrics;  // the shipped metrics file with line feeds alone
  Environment environment;
  const char* line;  // the start of the one line on standard error
  bool sandMoves;
};

void PrintTo(const DataFileCase& data, std::ostream* out) {
  *out << data.name;
}

class DemoGoesOnWithout : public testing::TestWithParam<DataFileCase> {};

// The real sound layer plays (on SDL's dummy audio device), the spy presses
// Escape once 300 ms of music have gone through the simulation, or after 30
// frames when the music cannot move it.
TEST_P(DemoGoesOnWithout, SaysSoOnceAndRunsUntilEscape) {
  const DataFileCase& data = GetParam();
  const std::string dir = makeTempDir();
  for (const char* name : {"05sand06.bmp", "05font06.bmp", "05font06.ini", "05reer06.ogg"}) {
    if (data.leftOut == nullptr || std::strcmp(name, data.leftOut) != 0) {
      std::filesystem::copy_file(dataPath(name), dir + "/" + name);
    }
  }
  if (data.lineFeedMetrics) {
    std::string metrics = readFile(dataPath("05font06.ini"));
    metrics.erase(std::remove(metrics.begin(), metrics.end(), '\r'), metrics.end());
    writeFile(dir, "05font06.ini", metrics);
  }
  Environment environment = data.environment;
  environment.emplace_back("FAKE_VIDEO_ESCAPE_AT_MS", "300");
  environment.emplace_back("FAKE_VIDEO_ESCAPE_AFTER_FRAMES", data.sandMoves ? "100000" : "30");
  const Startup startup = runProgram(SPIED_DEMO_PATH, dir, "offscreen", environment);

  EXPECT_EQ(startup.result.exitStatus, 0) << startup.result.err;
  EXPECT_EQ(startup.result.out, "");
  const std::string& err = startup.result.err;
  EXPECT_EQ(err.rfind(data.line, 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;

  const size_t escape = startup.videoLog.find("Escape after ");
  ASSERT_NE(escape, std::string::npos) << startup.videoLog;
  long frames = 0;
  int musicMs = 0;
  int moved = 0;
  ASSERT_EQ(
      std::sscanf(startup.videoLog.c_str() + escape,
                  "Escape after %ld frames at %d ms, %d grains moved", &frames, &musicMs, &moved),
      3)
      << startup.videoLog;
  if (data.sandMoves) {
    EXPECT_GE(musicMs, 300);
    EXPECT_GT(moved, 100) << "the sand falls";
  } else {
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(musicMs, 0);
    EXPECT_EQ(moved, 0) << "no music, no clock: the sand stands still";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DemoGoesOnWithout,
    testing::Values(
        DataFileCase{"FontPicture",
                     "05font06.bmp",
                     false,
                     {},
                     "Font picture \"05font06.bmp\" cannot be opened: No such file or directory; "
                     "the credits show as white blocks\n",
                     true},
        DataFileCase{"FontMetrics",
                     "05font06.ini",
                     false,
                     {},
                     "Font metrics \"05font06.ini\" cannot be opened: No such file or directory; "
                     "the credits are left out\n",
                     true},
        DataFileCase{"MetricsTextureSize",
                     nullptr,
                     true,
                     {},
                     "Font metrics \"05font06.ini\" give no texture size on their header line",
                     true},
        DataFileCase{"Music",
                     "05reer06.ogg",
                     false,
                     {},
                     "Music \"05reer06.ogg\" cannot be opened: No such file or directory; the "
                     "demo runs silent and the sand stands still\n",
                     false},
        DataFileCase{"AudioDevice",
                     nullptr,
                     false,
                     {{"SDL_AUDIODRIVER", "no-such-driver"}},
                     "No audio device could be opened (",
                     true}),
    [](const testing::TestParamInfo<DataFileCase>& info) { return info.param.name; });

}  // namespace
