// tools/sandcapture/video_check.cpp -- a finished video read back with ffprobe.
#include "tools/sandcapture/video_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/sandcapture/encoder_process.h"

namespace {

// Containers round the length and sound codecs pad its start by a few
// milliseconds; a video cut short misses whole frames, which the count sees.
constexpr double kDurationSlack = 0.25;  // seconds

// ffprobe's first message without what it prefixes it with: "[mov,mp4,...
// @ 0x...] " or the file's path.
std::string firstMessage(const std::string& err, const std::string& path) {
  std::string line = err.substr(0, err.find('\n'));
  if (!line.empty() && line[0] == '[' && line.find("] ") != std::string::npos) {
    line.erase(0, line.find("] ") + 2);
  }
  if (line.compare(0, path.size() + 2, path + ": ") == 0) {
    line.erase(0, path.size() + 2);
  }
  return line;
}

struct Probed {
  int videoStreams = 0;
  int soundStreams = 0;
  int64_t videoPackets = -1;
  double seconds = -1;  // -1 when ffprobe gave none
};

// The key=value lines of `-of default=noprint_wrappers=1`: each stream's
// codec_type then its nb_read_packets, then the file's duration.
Probed parseProbe(const std::string& out) {
  Probed probed;
  std::istringstream lines(out);
  std::string kind;
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    char* end = nullptr;
    if (key == "codec_type") {
      kind = value;
      probed.videoStreams += kind == "video";
      probed.soundStreams += kind == "audio";
    } else if (key == "nb_read_packets" && kind == "video") {
      const long long packets = std::strtoll(value.c_str(), &end, 10);
      probed.videoPackets = *end == '\0' && !value.empty() ? packets : -1;
    } else if (key == "duration") {
      const double seconds = std::strtod(value.c_str(), &end);
      probed.seconds = *end == '\0' && !value.empty() ? seconds : -1;
    }
  }
  return probed;
}

}  // namespace

std::string videoProblem(const std::string& ffprobe, const std::string& path, int64_t frames,
                         int64_t seconds) {
  std::string out;
  std::string err;
  const int status = runAndRead({ffprobe, "-v", "error", "-count_packets", "-show_entries",
                                 "stream=codec_type,nb_read_packets:format=duration", "-of",
                                 "default=noprint_wrappers=1", path},
                                out, err);
  if (status == -1) {
    return "cannot run " + ffprobe + ": " + std::strerror(errno);
  }
  const std::string ended = howChildEnded(status);
  if (status == kStuckStatus) {
    return "ffprobe, reading it back, " + ended;
  }
  if (!ended.empty()) {
    const std::string message = firstMessage(err, path);
    return "ffprobe: " + (message.empty() ? ended : message);
  }
  const Probed probed = parseProbe(out);
  if (probed.videoStreams != 1) {
    return std::to_string(probed.videoStreams) + " video streams where one was due";
  }
  if (probed.soundStreams != 1) {
    return std::to_string(probed.soundStreams) + " sound streams where one was due";
  }
  if (probed.videoPackets != frames) {
    return std::to_string(std::max<int64_t>(probed.videoPackets, 0)) + " of " +
           std::to_string(frames) + " frames";
  }
  if (probed.seconds < 0) {
    return "no duration";
  }
  if (std::fabs(probed.seconds - static_cast<double>(seconds)) > kDurationSlack) {
    char text[80];
    std::snprintf(text, sizeof text, "%.2f s long where %lld s was due", probed.seconds,
                  static_cast<long long>(seconds));
    return text;
  }
  return "";
}
