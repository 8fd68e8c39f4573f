// Small file fixtures for tests: scratch folders and files, whole-file reads.
#pragma once

#include <string>

// A fresh folder under the system's temporary folder.
std::string makeTempDir();

// Writes `bytes` to `dir`/`name` and returns the path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes);

std::string readFile(const std::string& path);

// Path of a file in the repository's data/ folder.
std::string dataPath(const std::string& name);
