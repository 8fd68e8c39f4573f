// Writes the finished loop as an Ogg Vorbis file: quality 5, a fixed stream
// serial number, so the same samples always give the same bytes.
#pragma once

#include <string>

#include "tools/soundtrack/dsp.h"

// False when the file cannot be written or the encoder refuses its settings.
bool writeOggVorbis(const std::string& path, const StereoBuffer& audio);
