// tools/sandcapture/staging.cpp -- the half-written capture's folder.
#include "tools/sandcapture/staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// A folder that cannot be opened counts as not empty.
bool isEmptyFolder(const std::string& dir) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) {
    return false;
  }
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

}  // namespace

std::string absolutePath(const std::string& path) {
  std::string result = path;
  // A relative path is put under the working folder, or under "." when that cannot be read;
  // trailing slashes then go, but a lone "/" stays.
  if (result.empty() || result[0] != '/') {
    char cwd[PATH_MAX];
    result = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/" + result;
  }
  while (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  return result;
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a/b" gives "a", "/b" gives "/", and "b" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string framesTargetProblem(const std::string& dir) {
  struct stat info;
  // A path that does not exist yet is no problem.
  if (stat(dir.c_str(), &info) != 0) {
    return "";
  }
  if (!S_ISDIR(info.st_mode)) {
    return dir + " exists and is not a folder";
  }
  return isEmptyFolder(dir) ? "" : dir + " is not empty; name a new or empty folder";
}

std::string videoTargetProblem(const std::string& file) {
  struct stat info;
  // Only a folder is refused; a missing path or an existing file passes.
  if (stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return file + " is a folder";
  }
  return "";
}

std::string makeStaging(const std::string& target) {
  // mkdtemp replaces the six X's with a unique name, so the staging folder sits beside the target
  // in the same parent; on failure the caller gets "".
  std::string pattern = target + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    return "";
  }
  // mkdtemp keeps the folder private; once renamed it should look like any
  // folder the user makes.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(name.data(), 0777 & ~mask);
  return name.data();
}

void removeStaging(const std::string& staging) {
  if (staging.empty()) {
    return;
  }
  if (DIR* folder = opendir(staging.c_str())) {
    // Names are gathered before any unlink, so the folder is not changed while it is being read;
    // only the files directly inside are removed before rmdir.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(folder);
    for (const std::string& name : names) {
      unlink((staging + "/" + name).c_str());
    }
  }
  rmdir(staging.c_str());
}

bool syncToDisk(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return false;
  }
  const bool synced = fsync(file) == 0;
  // close may change errno, so fsync's error is put back for the caller.
  const int syncError = errno;
  close(file);
  errno = syncError;
  return synced;
}
