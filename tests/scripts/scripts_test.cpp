// The helper scripts when what they start or wait for fails: each says so in
// one line, stops, and leaves no process or temporary folder behind. The
// scripts run from a scratch copy of the repository's layout, with stand-ins
// for the programs they start first on PATH, so that nothing real is built,
// installed or served.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

class ScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = makeTempDir();
    fs::create_directories(root_ + "/scripts");
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/tmp");
  }

  void TearDown() override { fs::remove_all(root_); }

  // The repository's script `name`, copied into the scratch layout.
  std::string copyScript(const std::string& name) {
    const std::string path = root_ + "/scripts/" + name;
    fs::copy_file(std::string(SAND_SOURCE_DIR) + "/scripts/" + name, path);
    return path;
  }

  // An executable shell script at `path`.
  static void writeProgram(const std::string& path, const std::string& body) {
    writeFile(fs::path(path).parent_path(), fs::path(path).filename(), "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }

  // A stand-in for the program `name`, found first on the scripts' PATH; it
  // finds the scratch folder in $SCRATCH.
  void fakeProgram(const std::string& name, const std::string& body) {
    writeProgram(root_ + "/bin/" + name, body);
  }

  ProcessResult run(const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.environment = {{"PATH", root_ + "/bin:" + std::getenv("PATH")},
                           {"TMPDIR", root_ + "/tmp"},
                           {"SCRATCH", root_}};
    return runProcess(arguments, options);
  }

  bool temporaryFolderEmpty() const { return fs::is_empty(root_ + "/tmp"); }

  std::string root_;
};

// install-deps.sh, with one package missing and apt-get's lock on the package
// lists held by someone else for its first try.
class InstallDeps : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    fakeProgram("dpkg-query",
                "for last; do :; done\n"
                "[ \"$last\" = sand-missing ] || printf 'install ok installed'\n");
    fakeProgram("sudo", "exec \"$@\"\n");
  }

  std::string calls() const { return readFile(root_ + "/calls"); }
};

TEST_F(InstallDeps, WaitsForThePackageManagersLockAndSaysSo) {
  fakeProgram("apt-get",
              "echo \"$* LC_ALL=$LC_ALL DEBIAN_FRONTEND=$DEBIAN_FRONTEND\" >>\"$SCRATCH/calls\"\n"
              "if [ \"$1\" = update ] && [ ! -e \"$SCRATCH/tried\" ]; then\n"
              "  touch \"$SCRATCH/tried\"\n"
              "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1'\n"
              "  exit 100\n"
              "fi\n");
  const ProcessResult result = run({copyScript("install-deps.sh"), "sand-missing"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err,
            "Installing: sand-missing\n"
            "Waiting for another package install to finish (up to 10 minutes)...\n");
  const std::string environment = " LC_ALL=C DEBIAN_FRONTEND=noninteractive\n";
  EXPECT_EQ(calls(), "update -qq" + environment + "update -qq" + environment +
                         "install -y -qq --no-install-recommends sand-missing" + environment);
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(InstallDeps, ShowsAnyOtherFailureAtOnce) {
  fakeProgram("apt-get",
              "echo \"$1\" >>\"$SCRATCH/calls\"\n"
              "[ \"$1\" = update ] && exit 0\n"
              "echo 'E: Unable to locate package sand-missing'\n"
              "exit 100\n");
  const ProcessResult result = run({copyScript("install-deps.sh"), "sand-missing"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "Installing: sand-missing\nE: Unable to locate package sand-missing\n");
  EXPECT_EQ(calls(), "update\ninstall\n");
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(ScriptTest, ScreenshotSaysWhenXvfbEndsAtStart) {
  fakeProgram("Xvfb", "echo 'Fatal server error: no screen' >&2\nexit 1\n");
  const ProcessResult result = run({copyScript("screenshot.sh")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "screenshot.sh: Xvfb ended at start: Fatal server error: no screen\n");
  EXPECT_TRUE(temporaryFolderEmpty());
}

// An Xvfb that never gives its display is waited for a bounded time, then
// ended with the script.
TEST_F(ScriptTest, ScreenshotStopsWaitingForASilentXvfbAndEndsIt) {
  fakeProgram("Xvfb", "echo $$ >\"$SCRATCH/xvfb.pid\"\nexec sleep 600\n");
  const ProcessResult result = run({copyScript("screenshot.sh")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "screenshot.sh: Xvfb gave no display within 10 s\n");
  EXPECT_TRUE(temporaryFolderEmpty());
  const std::string pid = readFile(root_ + "/xvfb.pid");
  ASSERT_NE(pid, "");
  // Gone, or a zombie waiting for the process that adopted it.
  const std::string stat = readFile("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

TEST_F(ScriptTest, WebScreenshotSaysWhenTheServerEndsAtStart) {
  fs::create_directories(root_ + "/build-web/site");
  writeFile(root_ + "/build-web/site", "index.html", "");
  fakeProgram("python3", "echo 'OSError: [Errno 98] Address already in use' >&2\nexit 1\n");
  const ProcessResult result = run({copyScript("web-screenshot.sh")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "web-screenshot.sh: the web server ended at start: OSError: [Errno 98] Address "
            "already in use\n");
  EXPECT_TRUE(temporaryFolderEmpty());
}

// A port another program listens on is refused before anything is installed
// or built (the stand-in install-deps.sh would fail the test).
TEST_F(ScriptTest, WebRefusesAPortInUseInOneLine) {
  writeProgram(root_ + "/scripts/install-deps.sh", "echo 'install-deps.sh ran' >&2\nexit 3\n");
  const std::string web = copyScript("web.sh");

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const ProcessResult result = run({web, "--port", port});
  close(listener);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "web.sh: port " + port +
                            " is in use (or not ours to take): serve on another with --port N\n");

  const ProcessResult outOfRange = run({web, "--port", "65536"});
  EXPECT_EQ(outOfRange.exitStatus, 2);
  EXPECT_EQ(outOfRange.err, "web.sh: --port needs a number from 1 to 65535\n");
}

}  // namespace
