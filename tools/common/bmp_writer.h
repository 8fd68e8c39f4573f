// Writes uncompressed 24-bit BMP files, the format the demo's data pictures
// use. Shared by the asset generators and by tests that need picture fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width * height pixels, top row first, three bytes each in the
// order red, green, blue. Returns false when the file cannot be written.
bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The same file as bytes.
std::string encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb);
