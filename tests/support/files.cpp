// tests/support/files.cpp -- scratch files for tests.
#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sandtest-XXXXXX").string();
  // mkdtemp replaces the six Xs in the string's own buffer and creates the folder with mode 0700.
  return mkdtemp(pattern.data());
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of the
  // statement, so the file is complete when its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string dataPath(const std::string& name) { return std::string(SAND_SOURCE_DIR) + "/data/" + name; }
