// The helper scripts when what they start or wait for fails: each says so in
// one line, stops, and leaves no process or temporary folder behind; and a
// folder a script did not make, which it leaves as it was. The scripts run
// from a scratch copy of the repository's layout, with stand-ins for the
// programs they start first on PATH, so that nothing real is built,
// installed or served.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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

  ProcessResult run(const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    ProcessOptions options;
    options.environment = {{"PATH", root_ + "/bin:" + std::getenv("PATH")},
                           {"TMPDIR", root_ + "/tmp"},
                           {"SCRATCH", root_}};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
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

// Every file and folder under `dir` by its path there, with a file's bytes;
// empty when `dir` is missing.
std::map<std::string, std::string> contents(const std::string& dir) {
  std::map<std::string, std::string> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(dir, error)) {
    found[fs::relative(entry.path(), dir).string()] =
        entry.is_directory() ? "(folder)" : readFile(entry.path().string());
  }
  return found;
}

// Someone's own folder, where a script would make or remake one of its own.
void makeSomeonesFolder(const std::string& dir) {
  fs::create_directories(dir + "/saved");
  writeFile(dir, "notes.txt", "someone's notes\n");
  writeFile(dir + "/saved", "game.sav", "someone's game\n");
}

// wine-run.sh makes its wine prefix where none is (or an empty folder), and
// remakes one it began and did not finish; a folder that holds files without
// its marker is someone else's, left as it was with one line, and wine never runs.
struct WinePrefix {
  const char* name;
  void (*prepare)(const std::string& prefix);
  bool mine;  // the script may make the prefix there
};

TEST_F(ScriptTest, WineRunMakesItsPrefixOnlyWhereNothingElseIs) {
  for (const char* tool : {"wine", "wineboot", "wineserver"}) {
    fakeProgram(tool, "echo \"$(basename \"$0\") $*\" >>\"$SCRATCH/calls\"\n");
  }
  const std::string script = copyScript("wine-run.sh");
  const WinePrefix cases[] = {
      {"missing", [](const std::string&) {}, true},
      {"an empty folder", [](const std::string& prefix) { fs::create_directories(prefix); }, true},
      {"its own, begun and cut short",
       [](const std::string& prefix) {
         fs::create_directories(prefix + "/drive_c");
         writeFile(prefix, ".wine-run-made", "");
         writeFile(prefix, "system.reg", "half written");
       },
       true},
      {"someone's folder", makeSomeonesFolder, false},
  };
  for (const WinePrefix& test : cases) {
    const std::string prefix = root_ + "/prefix";
    fs::remove_all(prefix);
    fs::remove(root_ + "/calls");
    test.prepare(prefix);
    const std::map<std::string, std::string> before = contents(prefix);
    const ProcessResult result =
        run({script, "notepad"},
            {{"WINE_RUN_PREFIX", prefix}, {"WINE_RUN_OWN_DISPLAY", "1"}, {"DISPLAY", ":99"}});
    if (test.mine) {
      EXPECT_EQ(result.exitStatus, 0) << test.name << "\n" << result.err;
      EXPECT_TRUE(fs::exists(prefix + "/.wine-run-ready")) << test.name;
      EXPECT_FALSE(fs::exists(prefix + "/system.reg")) << test.name << ": made afresh";
      EXPECT_NE(readFile(root_ + "/calls").find("wine notepad"), std::string::npos) << test.name;
    } else {
      EXPECT_EQ(result.exitStatus, 125) << test.name;
      EXPECT_EQ(result.err, "wine-run.sh: " + prefix +
                                " holds files but is no wine prefix this script made; left as it "
                                "is (empty it, or name another WINE_RUN_PREFIX)\n")
          << test.name;
      EXPECT_EQ(contents(prefix), before) << test.name;
      EXPECT_EQ(readFile(root_ + "/calls"), "") << test.name << ": wine never ran";
    }
  }
}

// fetch-sources.sh unpacks each package beside the folders already in DEST:
// someone's folder of another version stays, and one with the very name of
// the package it unpacks is in the way: one line, and it stays as it was.
struct FetchInto {
  const char* name;
  const char* folder;  // someone's, in DEST
  const char* line;    // "" when the fetch goes on
};

TEST_F(ScriptTest, FetchSourcesLeavesFoldersItDidNotMake) {
  fakeProgram("dpkg-source", "exit 0\n");
  // "apt-get OPTIONS... source PACKAGE" unpacks PACKAGE-1.0 in its working folder.
  fakeProgram("apt-get",
              "for last; do :; done\n"
              "[ \"$last\" = update ] && exit 0\n"
              "mkdir \"$last-1.0\" && echo fetched >\"$last-1.0/README\"\n");
  const std::string script = copyScript("fetch-sources.sh");
  const std::string dest = root_ + "/sources";
  const FetchInto cases[] = {
      {"another version", "libogg-0.9", ""},
      {"the very folder", "libogg-1.0",
       "fetch-sources.sh: {dest}/libogg-1.0 is in the way and was not made by this script; "
       "left as it is\n"},
  };
  for (const FetchInto& test : cases) {
    fs::remove_all(dest);
    makeSomeonesFolder(dest + "/" + test.folder);
    const std::map<std::string, std::string> before = contents(dest + "/" + test.folder);
    const ProcessResult result = run({script, dest, "libogg"});
    EXPECT_EQ(contents(dest + "/" + test.folder), before) << test.name;
    if (*test.line == '\0') {
      EXPECT_EQ(result.exitStatus, 0) << test.name << "\n" << result.err;
      EXPECT_EQ(readFile(dest + "/libogg-1.0/README"), "fetched\n") << test.name;
    } else {
      EXPECT_EQ(result.exitStatus, 1) << test.name;
      std::string line = test.line;
      line.replace(line.find("{dest}"), 6, dest);
      EXPECT_EQ(result.err, "Fetching the Debian sources of libogg...\n" + line) << test.name;
    }
  }
}

// web.sh fetches the sources again into build-web/sources when they are not
// whole, emptying it first: only when fetch-sources.sh made it.
TEST_F(ScriptTest, WebLeavesASourcesFolderItDidNotMake) {
  writeProgram(root_ + "/scripts/install-deps.sh", "exit 0\n");
  writeProgram(root_ + "/scripts/fetch-sources.sh", "echo 'fetch-sources.sh ran' >&2\nexit 3\n");
  const std::string sources = root_ + "/build-web/sources";
  makeSomeonesFolder(sources);
  const std::map<std::string, std::string> before = contents(sources);
  const ProcessResult result = run({copyScript("web.sh"), "--build-only"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "web.sh: " + sources +
                            " holds files scripts/fetch-sources.sh did not fetch; left as it is "
                            "(empty it to fetch the sources again)\n");
  EXPECT_EQ(contents(sources), before);
}

// release.sh in a scratch repository whose build scripts are stand-ins that
// write their packages at once: what it writes where, and what it leaves
// when something is missing or fails.
class Release : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    script_ = copyScript("release.sh");
    fs::create_directories(root_ + "/cmake");
    writeFile(root_ + "/cmake", "version.cmake", "set(SAND_VERSION 1.0.0)\n");
    // The Windows stand-in writes where it runs and under which umask, which
    // a second build elsewhere does not write alike.
    writeProgram(root_ + "/scripts/package.sh",
                 "cd \"$(dirname \"$0\")/..\" && mkdir -p build\n"
                 "echo \"deb of $SOURCE_DATE_EPOCH\" >build/sanddemo_1.0.0_amd64.deb\n");
    writeProgram(
        root_ + "/scripts/windows.sh",
        "cd \"$(dirname \"$0\")/..\" && mkdir -p build-windows\n"
        "echo \"zip built in $PWD, umask $(umask)\" >build-windows/sanddemo-1.0.0-win64.zip\n"
        "echo setup >build-windows/sanddemo-1.0.0-win64-setup.exe\n");
    writeProgram(root_ + "/scripts/web.sh",
                 "cd \"$(dirname \"$0\")/..\" && mkdir -p build-web/site\n"
                 "[ -z \"$FAIL_WEB\" ] || { echo 'emcc: the page does not link'; exit 1; }\n"
                 "echo page >build-web/site/index.html\n");
    for (const char* tool : {"cmake",
                             "ninja",
                             "c++",
                             "objcopy",
                             "dpkg-deb",
                             "dpkg-shlibdeps",
                             "dpkg-buildflags",
                             "lintian",
                             "man",
                             "x86_64-w64-mingw32-g++-posix",
                             "x86_64-w64-mingw32-gcc-posix",
                             "makensis",
                             "zip",
                             "dpkg-source",
                             "apt-get",
                             "make",
                             "patch",
                             "emcc",
                             "node",
                             "npm"}) {
      fakeProgram(tool, "exit 0\n");
    }
    for (const std::vector<std::string>& git :
         {std::vector<std::string>{"init", "-q"},
          {"add", "-A", "cmake", "scripts"},
          {"-c", "user.name=Test", "-c", "user.email=test@example.org", "commit", "-q", "-m",
           "First"}}) {
      std::vector<std::string> command = {"/usr/bin/git", "-C", root_};
      command.insert(command.end(), git.begin(), git.end());
      const ProcessResult result =
          runProcess(command, ProcessOptions{{{"GIT_COMMITTER_DATE", "@1700000000 +0000"},
                                              {"GIT_AUTHOR_DATE", "@1700000000 +0000"}},
                                             "",
                                             "",
                                             60});
      ASSERT_EQ(result.exitStatus, 0) << result.err;
    }
  }

  ProcessResult release(const std::vector<std::string>& arguments,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::vector<std::string> command = {script_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The second build of --check as this user, not one made for it.
    environment.push_back({"RELEASE_CHECK_USER", getpwuid(getuid())->pw_name});
    return run(command, environment);
  }

  // Every file in the release folder, SHA256SUMS last.
  std::vector<std::string> releaseFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(releaseDir())) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string releaseDir() const { return root_ + "/release/1.0.0"; }

  std::string script_;
};

TEST_F(Release, WritesEveryArtefactWithItsSumsAndSizes) {
  const ProcessResult result = release({});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(releaseFiles(),
            (std::vector<std::string>{"SHA256SUMS", "sanddemo-1.0.0-web.tar.gz",
                                      "sanddemo-1.0.0-win64-setup.exe", "sanddemo-1.0.0-win64.zip",
                                      "sanddemo-1.0.0.tar.gz", "sanddemo_1.0.0_amd64.deb"}));
  EXPECT_EQ(readFile(releaseDir() + "/sanddemo_1.0.0_amd64.deb"), "deb of 1700000000\n");
  const ProcessResult sums = runProcess({"/usr/bin/sha256sum", "-c", "--strict", "SHA256SUMS"},
                                        ProcessOptions{{}, releaseDir(), "", 60});
  EXPECT_EQ(sums.exitStatus, 0) << sums.out << sums.err;
  EXPECT_EQ(std::count(sums.out.begin(), sums.out.end(), '\n'), 5) << sums.out;
  // The source tarball holds the committed files under the release's name.
  const ProcessResult listing =
      runProcess({"/usr/bin/tar", "-tzf", releaseDir() + "/sanddemo-1.0.0.tar.gz"});
  EXPECT_NE(listing.out.find("sanddemo-1.0.0/cmake/version.cmake\n"), std::string::npos)
      << listing.out;
  // One line for each file, with its size.
  EXPECT_NE(result.out.find("  sanddemo_1.0.0_amd64.deb"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" 18 bytes\n"), std::string::npos) << result.out;
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(Release, NamesAMissingToolAndItsPackageInOneLine) {
  fs::remove(root_ + "/bin/makensis");
  fs::remove(root_ + "/bin/emcc");
  // Only the stand-ins and what runs before the check are on PATH.
  for (const char* tool : {"git", "tar", "gzip", "sha256sum"}) {
    fakeProgram(tool, "exit 0\n");
  }
  fs::create_directories(root_ + "/basics");
  for (const char* tool : {"bash", "dirname"}) {
    fs::create_symlink(std::string("/usr/bin/") + tool, root_ + "/basics/" + tool);
  }
  ProcessOptions options;
  options.environment = {{"PATH", root_ + "/bin:" + root_ + "/basics"}, {"TMPDIR", root_ + "/tmp"}};
  const ProcessResult result = runProcess({script_}, options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "release.sh: missing makensis (nsis), emcc (emscripten): install with "
            "scripts/install-deps.sh nsis emscripten\n");
  EXPECT_FALSE(fs::exists(root_ + "/release"));
  EXPECT_TRUE(temporaryFolderEmpty());
}

// A build that fails leaves the release made before as it was, and nothing
// half made beside it; a folder holding files of someone else's is not
// replaced.
TEST_F(Release, LeavesTheReleaseThereWhenABuildFailsAndSomeonesFolderAlone) {
  ASSERT_EQ(release({}).exitStatus, 0);
  const std::map<std::string, std::string> before = contents(releaseDir());
  const ProcessResult failed = release({}, {{"FAIL_WEB", "1"}});
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_NE(failed.err.find("emcc: the page does not link\n"
                            "release.sh: Building the browser site (scripts/web.sh --build-only) "
                            "failed (the end of its log is above)\n"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(contents(releaseDir()), before);
  EXPECT_EQ(contents(root_ + "/release").size(), before.size() + 1) << "only release/1.0.0";
  EXPECT_TRUE(temporaryFolderEmpty());

  writeFile(releaseDir(), "notes.txt", "someone's notes\n");
  const std::map<std::string, std::string> someones = contents(releaseDir());
  const ProcessResult refused = release({});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "release.sh: " + releaseDir() +
                             " holds files that are not a release's; left as it is (move it "
                             "away to release there)\n");
  EXPECT_EQ(contents(releaseDir()), someones);
}

// --check builds again elsewhere and compares: the same bytes pass, and a
// package that records where it was built is named with the first byte
// that differs.
TEST_F(Release, CheckComparesASecondBuildByteForByte) {
  const std::string out = root_ + "/part";
  const ProcessResult same = release({"--check", "--only", "deb,source", "--out", out});
  EXPECT_EQ(same.exitStatus, 0) << same.err;
  EXPECT_NE(same.out.find("  sanddemo_1.0.0_amd64.deb                 same bytes\n"
                          "  sanddemo-1.0.0.tar.gz                    same bytes\n"
                          "  SHA256SUMS                               same bytes\n"
                          "All 3 files the same, byte for byte.\n"),
            std::string::npos)
      << same.out;

  const ProcessResult differ = release({"--check", "--only", "windows", "--out", out});
  EXPECT_EQ(differ.exitStatus, 1);
  EXPECT_NE(differ.out.find("  sanddemo-1.0.0-win64.zip                 DIFFERENT from byte "),
            std::string::npos)
      << differ.out;
  EXPECT_NE(differ.out.find("  sanddemo-1.0.0-win64-setup.exe           same bytes\n"),
            std::string::npos)
      << differ.out;
  EXPECT_NE(differ.err.find("release.sh: 2 of 3 files differ between the two builds\n"),
            std::string::npos)
      << differ.err;
  EXPECT_TRUE(temporaryFolderEmpty());
}

}  // namespace
