// tools/common/bmp_writer.cpp -- 24-bit BMP encoding.
#include "tools/common/bmp_writer.h"

#include <fstream>

namespace {

// Appends the low `bytes` bytes of value, least significant first; for example, 54 written as 4
// bytes gives 0x36, 0, 0, 0.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

std::string encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb) {
  // Example: a width of 5 gives 15 + 3 = 18, masked down to 16, so each row ends with one padding
  // byte.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;  // rows pad to 4 bytes
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
  const uint32_t headerBytes = 14 + 40;
  std::string out;
  out.reserve(headerBytes + pixelBytes);
  out += "BM";
  // The file size field counts both headers plus the padded pixel rows; the four reserved zero
  // bytes follow.
  putLittleEndian(out, headerBytes + pixelBytes, 4);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, headerBytes, 4);
  putLittleEndian(out, 40, 4);  // BITMAPINFOHEADER
  putLittleEndian(out, static_cast<uint32_t>(width), 4);
  putLittleEndian(out, static_cast<uint32_t>(height), 4);  // positive: rows stored bottom-up
  putLittleEndian(out, 1, 2);                              // planes
  putLittleEndian(out, 24, 2);                             // bits per pixel
  putLittleEndian(out, 0, 4);                              // no compression
  putLittleEndian(out, pixelBytes, 4);
  putLittleEndian(out, 2835, 4);  // 72 dpi
  putLittleEndian(out, 2835, 4);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, 0, 4);
  // The input is top row first but a positive height means bottom-up storage, so rows are emitted
  // last to first.
  for (int row = height - 1; row >= 0; --row) {
    // Requires rgb to hold at least width * height * 3 bytes.
    const uint8_t* pixel = rgb.data() + static_cast<size_t>(row) * width * 3;
    for (int column = 0; column < width; ++column, pixel += 3) {
      out.push_back(static_cast<char>(pixel[2]));  // BMP stores blue, green, red
      out.push_back(static_cast<char>(pixel[1]));
      out.push_back(static_cast<char>(pixel[0]));
    }
    // Zero bytes fill the row up to rowBytes.
    out.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
  }
  return out;
}

bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::ofstream file(path, std::ios::binary);
  file << encodeBmp24(width, height, rgb);
  // The stream state is false if opening or writing failed.
  return static_cast<bool>(file);
}
