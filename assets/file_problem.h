// Why a file cannot be read, in words for a one-line message: the demo's
// data files and the tools' arguments. Reads at most one byte; knows nothing
// of what the file should hold.
#pragma once

#include <string>

// Empty when `path` opens and reads; otherwise "cannot be opened: " or
// "cannot be read: " with the system's reason, or "is a folder".
std::string fileProblem(const char* path);

// What is wrong with a file its loader refused: fileProblem, or `otherwise`
// when the file reads (its content is what the loader refused).
std::string refusedFileProblem(const char* path, const char* otherwise);
