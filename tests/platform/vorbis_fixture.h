// Small Ogg Vorbis files made at test time, and a plain whole-file decode to
// compare the sound layer's output with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `frames` frames of a tone at `rate` Hz with `channels` channels to
// `path`. The tone starts loud at its very first sample (a DC step under a
// 440 Hz sine, the right channel at another pitch), so silence before it and
// the start of each pass are easy to find.
void writeToneFile(const std::string& path, int rate, int channels, long frames);

// The whole file as vorbisfile decodes it: interleaved 16-bit samples in host
// order, folded to stereo (mono on both sides). Empty when it cannot be read.
std::vector<int16_t> decodeToStereo(const std::string& path);
