// Where a capture is written until it is complete: a fresh folder
// NAME.partial-XXXXXX beside the result, renamed (a folder of pictures) or
// emptied into place (a video) at the end, and removed on every failure, so
// nothing half-written ever stands under the asked name, even after a power
// cut once the capture has said it wrote it.
#pragma once

#include <string>

// `path` made absolute against the working directory, without trailing '/'.
std::string absolutePath(const std::string& path);

// Empty when `dir` may receive a folder of pictures (missing, or an empty
// folder); otherwise what is in the way.
std::string framesTargetProblem(const std::string& dir);

// Empty when `file` may receive a video (missing, or a file to replace).
std::string videoTargetProblem(const std::string& file);

// Creates the staging folder beside `target`; returns its path, or "" with
// errno set when it cannot be made.
std::string makeStaging(const std::string& target);

// Removes the staging folder and the files in it. Does nothing for "".
void removeStaging(const std::string& staging);

// Waits until the file `path` is on the disk, or for a folder the names in
// it, so that a rename after it cannot leave an empty or missing file under
// the new name after a crash or a power cut; false with errno set when the
// system cannot write it out.
bool syncToDisk(const std::string& path);

// Last folder that holds `path`.
std::string parentFolder(const std::string& path);
