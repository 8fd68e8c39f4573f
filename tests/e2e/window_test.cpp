// End to end: the real demo in a real window on a virtual X display, found by
// its title, looked at through screenshots and ended with a key press, as a
// user would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Rgb {
  int r, g, b;
};

class Screenshot {
 public:
  explicit Screenshot(std::string rgb) : rgb_(std::move(rgb)) {}
  bool complete() const { return rgb_.size() == size_t(kWidth) * kHeight * 3; }

  Rgb at(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb_.data()) + (y * kWidth + x) * 3;
    return {p[0], p[1], p[2]};
  }

  // Pixels within `tolerance` of `color` on every channel, in the rectangle.
  int count(Rgb color, int tolerance, int x0 = 0, int y0 = 0, int x1 = kWidth,
            int y1 = kHeight) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb p = at(x, y);
        n += std::abs(p.r - color.r) <= tolerance && std::abs(p.g - color.g) <= tolerance &&
             std::abs(p.b - color.b) <= tolerance;
      }
    }
    return n;
  }

 private:
  std::string rgb_;
};

// Colours of the sand picture as the screen shows them.
const Rgb kPictureColors[] = {{255, 250, 215}, {255, 150, 20}, {25, 20, 45},  {255, 210, 0},
                              {0, 200, 210},   {190, 30, 210}, {120, 220, 20}};

int pictureColorsShown(const Screenshot& shot) {
  int shown = 0;
  for (const Rgb& color : kPictureColors) {
    shown += shot.count(color, 12) > 30;
  }
  return shown;
}

class DemoWindow : public testing::Test {
 protected:
  virtual std::string screenSize() const { return "1024x768x24"; }

  void SetUp() override {
    dir_ = makeTempDir();
    xvfb_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screenSize(),
                                 "-nolisten", "tcp"},
        ProcessOptions{}, dir_ + "/xvfb.out", dir_ + "/xvfb.err");
    for (int i = 0; i < 500 && display_.empty(); ++i) {
      const std::string number = readFile(dir_ + "/xvfb.out");
      if (number.find('\n') != std::string::npos) {
        display_ = ":" + number.substr(0, number.find('\n'));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(display_.empty()) << readFile(dir_ + "/xvfb.err");
  }

  void startDemo(const std::vector<std::string>& command = {DEMO_PATH},
                 const std::string& workingDir = std::string(SAND_SOURCE_DIR) + "/data") {
    ProcessOptions options;
    options.workingDir = workingDir;
    options.environment = {{"DISPLAY", display_},
                           {"SDL_VIDEODRIVER", ""},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"WAYLAND_DISPLAY", ""}};
    demo_ = std::make_unique<BackgroundProcess>(command, options, dir_ + "/demo.out",
                                                dir_ + "/demo.err");
    started_ = std::chrono::steady_clock::now();
  }

  // The installed demo, in a window, started from a folder unrelated to it:
  // the sand shows in every colour of the picture and Escape ends it with 0.
  void expectInstalledDemoRuns(const std::string& launcher) {
    startDemo({launcher, "--window"}, "/");
    waitUntil(5);
    const Screenshot sand = screenshot();
    ASSERT_TRUE(sand.complete());
    EXPECT_EQ(pictureColorsShown(sand), int(std::size(kPictureColors)));
    pressEscape();
    EXPECT_EQ(demo_->waitFor(3), 0) << readFile(dir_ + "/demo.err");
  }

  // `cmake --install build` into `destdir`; its exit status.
  int installUnderDestdir(const std::string& build, const std::string& destdir) {
    ProcessOptions options;
    options.environment = {{"DESTDIR", destdir}};
    const ProcessResult install = runProcess({CMAKE_PATH, "--install", build}, options);
    EXPECT_EQ(install.exitStatus, 0) << install.out << install.err;
    return install.exitStatus;
  }

  // The launcher in the installed `bin` folder starts the demo from an
  // unrelated folder, and the installed sandcapture finds the installed data
  // without --data.
  void expectInstalledTreeWorks(const std::string& bin) {
    expectInstalledDemoRuns(bin + "/sanddemo");
    ProcessOptions elsewhere;
    elsewhere.workingDir = "/";
    elsewhere.environment = {{"SDL_AUDIODRIVER", "dummy"}};
    const std::string frames = makeTempDir();
    const ProcessResult capture = runProcess({bin + "/sandcapture", "--fps", "1", "--seconds", "1",
                                              "--size", "64x48", "--frames", frames},
                                             elsewhere);
    EXPECT_EQ(capture.exitStatus, 0) << capture.err;
    EXPECT_TRUE(std::filesystem::exists(frames + "/frame00000.png"));
    EXPECT_TRUE(std::filesystem::exists(frames + "/audio.wav"));
    std::filesystem::remove_all(frames);
  }

  void waitUntil(double secondsAfterStart) {
    std::this_thread::sleep_until(started_ + std::chrono::duration<double>(secondsAfterStart));
    ASSERT_EQ(demo_->waitFor(0), -1) << "the demo ended early: " << readFile(dir_ + "/demo.err");
  }

  Screenshot screenshot() {
    const ProcessResult grab = runProcess({"/usr/bin/ffmpeg", "-loglevel", "error", "-f", "x11grab",
                                           "-video_size", "1024x768", "-i", display_, "-frames:v",
                                           "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(grab.exitStatus, 0) << grab.err;
    return Screenshot(grab.out);
  }

  // Ids of the windows whose title is exactly `title`, one a line.
  std::string windowsTitled(const std::string& title) {
    ProcessOptions options;
    options.environment = {{"DISPLAY", display_}};
    return runProcess({"/usr/bin/xdotool", "search", "--name", "^" + title + "$"}, options).out;
  }

  // What xdotool and xprop say of the window titled `title`: its size, and
  // its size hints (a window of fixed size has a minimum and maximum).
  std::string windowFacts(const std::string& title) {
    ProcessOptions options;
    options.environment = {{"DISPLAY", display_}};
    const std::string ids = windowsTitled(title);
    if (ids.empty()) {
      return "no window titled " + title;
    }
    const std::string id = ids.substr(0, ids.find('\n'));
    return runProcess({"/usr/bin/xdotool", "getwindowgeometry", id}, options).out +
           runProcess({"/usr/bin/xprop", "-id", id, "WM_NORMAL_HINTS"}, options).out;
  }

  void pressEscape() {
    ProcessOptions options;
    options.environment = {{"DISPLAY", display_}};
    const ProcessResult key = runProcess({"/usr/bin/xdotool", "key", "Escape"}, options);
    EXPECT_EQ(key.exitStatus, 0) << key.err;
  }

  std::string dir_;
  std::string display_;
  std::unique_ptr<BackgroundProcess> xvfb_;
  std::unique_ptr<BackgroundProcess> demo_;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(DemoWindow, ShowsTheSandInItsBoxThenTheCreditsAndQuitsOnEscape) {
  startDemo();
  waitUntil(2);
  const Screenshot early = screenshot();
  ASSERT_TRUE(early.complete());
  EXPECT_GT(early.count({26, 26, 51}, 2), kWidth * kHeight / 3) << "dark blue background";
  EXPECT_GT(early.count({0, 128, 191}, 4), 200) << "blue box lines";
  EXPECT_GE(pictureColorsShown(early), 3);
  EXPECT_NE(windowsTitled("Sand demo"), "") << "window lists find it by its title";

  // Half a turn after start the box shows the picture's back face-on, the
  // sand still where the picture put it: every colour is there.
  waitUntil(5);
  const Screenshot sand = screenshot();
  ASSERT_TRUE(sand.complete());
  EXPECT_EQ(pictureColorsShown(sand), int(std::size(kPictureColors)));

  // Row 0 of the credits crosses the bottom edge 4 s after start and keeps
  // rising at 16 pixels a second, near the left edge.
  waitUntil(6.5);
  const Screenshot credits = screenshot();
  ASSERT_TRUE(credits.complete());
  EXPECT_GT(credits.count({255, 255, 255}, 40, 20, 640, 500, 768), 150) << "first credit line";

  const auto pressed = std::chrono::steady_clock::now();
  pressEscape();
  EXPECT_EQ(demo_->waitFor(1.5), 0) << readFile(dir_ + "/demo.err");
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(1200));
  EXPECT_EQ(readFile(dir_ + "/demo.out"), "");
}

TEST_F(DemoWindow, InstalledTreeMovedElsewhereRunsFromAnyFolder) {
  const std::string installed = dir_ + "/installed";
  const ProcessResult install =
      runProcess({CMAKE_PATH, "--install", SAND_BINARY_DIR, "--prefix", installed});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  const std::string moved = dir_ + "/elsewhere/tree";
  std::filesystem::create_directories(dir_ + "/elsewhere");
  std::filesystem::rename(installed, moved);
  expectInstalledTreeWorks(moved + "/bin");
}

// Laid out by `DESTDIR=D cmake --install`, as a distribution's package build
// does, from this build (configured with its own prefix) and from one
// configured with the /usr prefix, where GNUInstallDirs puts libraries under
// lib/<multiarch triplet> on Debian. The second build lives on in the build
// folder, so that only its first run compiles everything.
TEST_F(DemoWindow, TreesLaidOutUnderDestdirRunFromAnyFolder) {
  {
    SCOPED_TRACE("this build's prefix, " INSTALL_PREFIX);
    const std::string destdir = dir_ + "/default";
    ASSERT_EQ(installUnderDestdir(SAND_BINARY_DIR, destdir), 0);
    expectInstalledTreeWorks(destdir + INSTALL_PREFIX "/bin");
  }
  {
    SCOPED_TRACE("the /usr prefix");
    const std::string build = SAND_BINARY_DIR "/tests/e2e/usr-prefix";
    const ProcessOptions slow{{}, "", "", 900};
    const ProcessResult configure =
        runProcess({CMAKE_PATH, "-S", SAND_SOURCE_DIR, "-B", build, "-G", CMAKE_GENERATOR_NAME,
                    "-DCMAKE_INSTALL_PREFIX=/usr", "-DBUILD_TESTING=OFF"},
                   slow);
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    const ProcessResult compile =
        runProcess({CMAKE_PATH, "--build", build, "--target", "package_files"}, slow);
    ASSERT_EQ(compile.exitStatus, 0) << compile.out << compile.err;
    const std::string destdir = dir_ + "/usr";
    ASSERT_EQ(installUnderDestdir(build, destdir), 0);
    expectInstalledTreeWorks(destdir + "/usr/bin");
  }
}

TEST_F(DemoWindow, PackageHoldsItsFilesPassesLintianAndRunsUnpacked) {
  const ProcessResult pack = runProcess({CPACK_PATH, "-G", "DEB", "-B", dir_ + "/package",
                                         "--config", SAND_BINARY_DIR "/CPackConfig.cmake"},
                                        ProcessOptions{{}, "", "", 120});
  ASSERT_EQ(pack.exitStatus, 0) << pack.out << pack.err;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/package")) {
    if (entry.path().extension() == ".deb") {
      deb = entry.path();
    }
  }
  ASSERT_NE(deb, "");
  EXPECT_EQ(std::filesystem::path(deb).filename().string().rfind("sanddemo_1.0.0_", 0), 0u);

  const std::string contents = runProcess({"/usr/bin/dpkg-deb", "--contents", deb}).out;
  for (const char* file :
       {"/usr/bin/sanddemo", "/usr/bin/sandcapture", "/usr/bin/sandsim",
        "/usr/" PROGRAM_DIR "/sanddemo", "/usr/share/sanddemo/05sand06.bmp",
        "/usr/share/sanddemo/05font06.bmp", "/usr/share/sanddemo/05font06.ini",
        "/usr/share/sanddemo/05reer06.ogg", "/usr/share/applications/sanddemo.desktop",
        "/usr/share/icons/hicolor/256x256/apps/sanddemo.png", "/usr/share/man/man6/sanddemo.6.gz",
        "/usr/share/man/man1/sandcapture.1.gz", "/usr/share/man/man1/sandsim.1.gz",
        "/usr/share/doc/sanddemo/copyright"}) {
    EXPECT_NE(contents.find(std::string(".") + file + "\n"), std::string::npos) << file;
  }
  const std::string depends = runProcess({"/usr/bin/dpkg-deb", "--field", deb, "Depends"}).out;
  EXPECT_NE(depends.find("libvorbisfile3"), std::string::npos) << depends;

  // Pedantic and informational tags too: none on hardening, the manual
  // pages or sections a package should not ship.
  const ProcessResult lint =
      runProcess({"/usr/bin/lintian", "-I", "--pedantic", "--fail-on", "error,warning", deb},
                 ProcessOptions{{}, "", "", 120});
  EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err;
  for (const char* tag : {"hardening-", "manpage-", "binary-has-unneeded-section",
                          "binary-without-manpage", "groff-message"}) {
    EXPECT_EQ(lint.out.find(tag), std::string::npos) << tag << "\n" << lint.out;
  }

  const std::string root = dir_ + "/unpacked";
  ASSERT_EQ(runProcess({"/usr/bin/dpkg-deb", "-x", deb, root}).exitStatus, 0);
  expectInstalledDemoRuns(root + "/usr/bin/sanddemo");
}

// A screen larger than the demo, so that a window and full screen differ.
class LargeScreen : public DemoWindow {
 protected:
  std::string screenSize() const override { return "1600x1200x24"; }
};

// Full screen and a window are both 1024 x 768 here (the screen has no
// other modes), but only a window is an ordinary one of fixed size.
TEST_F(LargeScreen, WindowOptionGivesAWindowOf1024By768) {
  const char kFixedSize[] = "program specified maximum size: 1024 by 768";
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "--window" : "full screen");
    startDemo(window ? std::vector<std::string>{DEMO_PATH, "--window"}
                     : std::vector<std::string>{DEMO_PATH});
    waitUntil(2);
    const std::string facts = windowFacts("Sand demo");
    EXPECT_NE(facts.find("Geometry: 1024x768"), std::string::npos) << facts;
    EXPECT_EQ(facts.find(kFixedSize) != std::string::npos, window) << facts;
    pressEscape();
    EXPECT_EQ(demo_->waitFor(3), 0) << readFile(dir_ + "/demo.err");
  }
}

}  // namespace
