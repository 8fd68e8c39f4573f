// sandpicture -- generates the demo's sand picture, 05sand06.bmp: 128 x 64
// pixels of bold diagonal rainbow bands with a sun, a dark triangle and a
// chequered strip, chosen so the flow of the sand is easy to follow.
//
// The demo draws a pixel's red as blue and its blue as red, so the picture is
// stored with those two channels exchanged and the screen shows the colours
// designed here.
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/common/bmp_writer.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;

struct Rgb {
  uint8_t r, g, b;
};

// Ten saturated hues for the bands, in rainbow order.
constexpr Rgb kBandHues[] = {
    {230, 25, 40},  {250, 110, 0},  {255, 210, 0}, {120, 220, 20}, {0, 170, 70},
    {0, 200, 210},  {20, 90, 230},  {90, 30, 200}, {190, 30, 210}, {250, 40, 140},
};
constexpr int kBandCount = sizeof kBandHues / sizeof kBandHues[0];
constexpr int kBandWidth = 14;  // pixels along the diagonal

constexpr Rgb kSunCore = {255, 250, 215};
constexpr Rgb kSunRing = {255, 150, 20};
constexpr Rgb kTriangle = {25, 20, 45};
constexpr Rgb kChequerLight = {245, 245, 245};
constexpr Rgb kChequerDark = {15, 15, 15};

Rgb bandColor(int x, int y) { return kBandHues[((x + 2 * y) / kBandWidth) % kBandCount]; }

Rgb pixelColor(int x, int y) {
  if (y >= kHeight - 6) {
    return ((x / 4 + y / 3) % 2 == 0) ? kChequerLight : kChequerDark;
  }
  const double sunDistance = std::hypot(x - 34.5, y - 26.5);
  if (sunDistance < 13) {
    return kSunCore;
  }
  if (sunDistance < 17) {
    return kSunRing;
  }
  // An upright triangle: apex at (96, 8), base from (76, 48) to (116, 48).
  if (y >= 8 && y <= 48 && std::abs(x - 96) * 2 <= (y - 8)) {
    return kTriangle;
  }
  return bandColor(x, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sandpicture OUT.bmp\n");
    return 2;
  }
  std::vector<uint8_t> stored;
  stored.reserve(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb color = pixelColor(x, y);
      stored.insert(stored.end(), {color.b, color.g, color.r});  // red and blue exchanged
    }
  }
  if (!writeBmp24(argv[1], kWidth, kHeight, stored)) {
    std::fprintf(stderr, "sandpicture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
