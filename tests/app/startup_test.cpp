// Start-up of the real main, linked with the sound-layer double: the version
// check, the sound calls in order, the video failures and a bad sand picture.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/common/bmp_writer.h"

namespace {

struct Startup {
  ProcessResult result;
  std::string soundLog;
};

Startup runDemo(const std::string& dir, const std::string& version, const std::string& videoDriver) {
  const std::string log = dir + "/sound.log";
  ProcessOptions options;
  options.workingDir = dir;
  options.timeoutSeconds = 30;
  options.environment = {{"FAKE_SOUND_VERSION", version},
                         {"FAKE_SOUND_LOG", log},
                         {"SDL_VIDEODRIVER", videoDriver}};
  Startup startup{runProcess({FAKE_DEMO_PATH}, options), ""};
  startup.soundLog = readFile(log);
  return startup;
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

TEST(Startup, OldSoundLibraryPrintsTheVersionLineAndStopsBeforeAnythingElse) {
  const Startup startup = runDemo(makeTempDir(), "3.74", "dummy");
  EXPECT_EQ(startup.result.exitStatus, 1);
  EXPECT_EQ(startup.result.out,
            "Error : You are using the wrong FMOD DLL version!  You should be using FMOD 3.75\n");
  EXPECT_EQ(startup.result.err, "");
  EXPECT_EQ(startup.soundLog, "GetVersion\n");
}

TEST(Startup, VersionExactlyRequiredPassesAndAFailedModeSetIsReportedWithStatusZero) {
  // The dummy video driver has no OpenGL, so the mode cannot be set.
  const Startup startup = runDemo(makeTempDir(), "3.75", "dummy");
  EXPECT_EQ(startup.result.exitStatus, 0);
  EXPECT_EQ(startup.result.out, "");
  EXPECT_EQ(startup.result.err.rfind("Video mode set failed: ", 0), 0u) << startup.result.err;
  EXPECT_GT(startup.result.err.size(), sizeof "Video mode set failed: \n");
  EXPECT_EQ(startup.result.err.find('\n'), startup.result.err.size() - 1);
  EXPECT_EQ(startup.soundLog, kSoundStartup);
}

TEST(Startup, UnknownVideoDriverFailsVideoInitialization) {
  const Startup startup = runDemo(makeTempDir(), "3.75", "no-such-driver");
  EXPECT_EQ(startup.result.exitStatus, 0);
  EXPECT_EQ(startup.result.err.rfind("Video initialization failed: ", 0), 0u)
      << startup.result.err;
}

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
