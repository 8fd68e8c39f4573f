// assets/file_problem.cpp -- opens a file and reads one byte to see why it
// cannot be used.
#include "assets/file_problem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string problemOf(const char* failed, int error) {
  // A folder opens on Linux and fails its first read; elsewhere it may not open.
  if (error == EISDIR) {
    return "is a folder";
  }
  return std::string(failed) + ": " + std::strerror(error);
}

}  // namespace

std::string fileProblem(const char* path) {
  errno = 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return problemOf("cannot be opened", errno);
  }
  std::fgetc(file);
  const bool failed = std::ferror(file) != 0;
  const int error = errno != 0 ? errno : EIO;
  std::fclose(file);
  return failed ? problemOf("cannot be read", error) : "";
}

std::string refusedFileProblem(const char* path, const char* otherwise) {
  const std::string problem = fileProblem(path);
  return problem.empty() ? otherwise : problem;
}
