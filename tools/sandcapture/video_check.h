// Reading a finished video back before it takes the asked name: ffmpeg's exit
// status alone does not tell a whole file, since ffmpeg exits with status 0
// when it cannot write the index at the end (a full disk), which leaves a
// file that no player opens.
#pragma once

#include <cstdint>
#include <string>

// Empty when `path` holds one video stream of exactly `frames` frames and one
// sound stream, and lasts `seconds`, as `ffprobe` reads it to its last packet;
// otherwise what is wrong, for the capture's line.
std::string videoProblem(const std::string& ffprobe, const std::string& path, int64_t frames,
                         int64_t seconds);
