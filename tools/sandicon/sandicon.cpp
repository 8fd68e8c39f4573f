// sandicon -- draws the demo's icon from its sand picture: the picture's
// colours heaped in the bottom of a box on the scene's dark blue, as the demo
// shows it, at each size Windows asks of an icon, written as one .ico file.
// The small sizes are 32-bit DIBs (every Windows reads them); 256 px is a
// PNG, which keeps the file small (libpng's simplified API encodes it).
// Usage: sandicon SAND_PICTURE.bmp OUT.ico
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/sand_picture.h"

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};
constexpr int kPngFromSize = 256;  // this size and larger are stored as PNG

struct Rgba {
  uint8_t r, g, b, a;
};
constexpr Rgba kBackground = {26, 26, 51, 255};  // the scene's clear colour
constexpr Rgba kBoxColour = {110, 160, 255, 255};

// The picture as the screen shows it, top row first: the demo draws a
// pixel's red as blue and its blue as red.
std::vector<Rgba> shownColours(const SDL_Surface* picture) {
  std::vector<Rgba> shown(picture->w * picture->h);
  for (int y = 0; y < picture->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch);
    for (int x = 0; x < picture->w; ++x) {
      const uint32_t p = row[x];  // 0x00RRGGBB in the file's channels
      shown[y * picture->w + x] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 255};
    }
  }
  return shown;
}

// The mean colour of the picture's pixels under the target pixel (x, y) of
// a w x h rectangle the picture is scaled onto: a box filter going down,
// the nearest pixel going up.
Rgba sampleScaled(const std::vector<Rgba>& shown, int pw, int ph, int x, int y, int w, int h) {
  const int x0 = x * pw / w, x1 = std::max(x0 + 1, (x + 1) * pw / w);
  const int y0 = y * ph / h, y1 = std::max(y0 + 1, (y + 1) * ph / h);
  unsigned sum[3] = {0, 0, 0}, count = 0;
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      const Rgba& p = shown[sy * pw + sx];
      sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, ++count;
    }
  }
  return {uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count), 255};
}

// One size of the icon, top row first: a box filling the square but for a
// margin, the picture at the box's inner width resting on its floor.
std::vector<Rgba> drawIcon(const std::vector<Rgba>& shown, int pw, int ph, int size) {
  std::vector<Rgba> icon(size * size, kBackground);
  const int margin = size / 16;
  const int wall = std::max(1, size / 24);
  for (int y = margin; y < size - margin; ++y) {
    for (int x = margin; x < size - margin; ++x) {
      const bool onWall =
          x < margin + wall || x >= size - margin - wall || y >= size - margin - wall;
      if (onWall) {
        icon[y * size + x] = kBoxColour;
      }
    }
  }
  const int inner = size - 2 * (margin + wall);
  const int sandHeight = std::max(1, inner * ph / pw);
  const int top = size - margin - wall - sandHeight;
  for (int y = 0; y < sandHeight; ++y) {
    for (int x = 0; x < inner; ++x) {
      icon[(top + y) * size + margin + wall + x] =
          sampleScaled(shown, pw, ph, x, y, inner, sandHeight);
    }
  }
  return icon;
}

void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(char(value >> (8 * i)));
  }
}

// An icon image as an ICO stores a DIB: a BITMAPINFOHEADER of twice the
// height (colour rows, then the AND mask's), BGRA rows bottom first, and a
// 1-bit mask, all clear (the alpha channel rules), rows padded to 4 bytes.
std::string encodeDib(const std::vector<Rgba>& icon, int size) {
  std::string out;
  const int maskRow = (size + 31) / 32 * 4;
  putLe(out, 40, 4);
  putLe(out, size, 4);
  putLe(out, 2 * size, 4);
  putLe(out, 1, 2);   // planes
  putLe(out, 32, 2);  // bits per pixel
  putLe(out, 0, 4);   // BI_RGB
  putLe(out, size * size * 4 + maskRow * size, 4);
  putLe(out, 0, 16);  // resolution and palette: unused
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = icon[y * size + x];
      out += {char(p.b), char(p.g), char(p.r), char(p.a)};
    }
  }
  out.append(maskRow * size, '\0');
  return out;
}

std::string encodePng(const std::vector<Rgba>& icon, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, icon.data(), 0, nullptr)) {
    return "";
  }
  std::string out(bytes, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, icon.data(), 0, nullptr)) {
    return "";
  }
  out.resize(bytes);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: sandicon SAND_PICTURE.bmp OUT.ico\n", stderr);
    return 2;
  }
  SDL_Surface* picture = loadSandPicture(argv[1]);
  const std::string problem = sandPictureProblem(picture, argv[1]);
  if (!problem.empty()) {
    std::fprintf(stderr, "sandicon: sand picture \"%s\" %s\n", argv[1], problem.c_str());
    return 1;
  }
  const std::vector<Rgba> shown = shownColours(picture);

  // ICONDIR, one ICONDIRENTRY per size, then the images in the same order.
  constexpr int kCount = sizeof kIconSizes / sizeof kIconSizes[0];
  std::vector<std::string> images;
  for (int size : kIconSizes) {
    const std::vector<Rgba> icon = drawIcon(shown, picture->w, picture->h, size);
    images.push_back(size >= kPngFromSize ? encodePng(icon, size) : encodeDib(icon, size));
    if (images.back().empty()) {
      std::fprintf(stderr, "sandicon: the %d px image could not be encoded\n", size);
      return 1;
    }
  }
  std::string out;
  putLe(out, 0, 2);
  putLe(out, 1, 2);  // an icon, not a cursor
  putLe(out, kCount, 2);
  uint32_t offset = 6 + 16 * kCount;
  for (int i = 0; i < kCount; ++i) {
    const int size = kIconSizes[i];
    putLe(out, size % 256, 1);  // 0 means 256
    putLe(out, size % 256, 1);
    putLe(out, 0, 2);  // no palette, reserved
    putLe(out, 1, 2);
    putLe(out, 32, 2);
    putLe(out, images[i].size(), 4);
    putLe(out, offset, 4);
    offset += images[i].size();
  }
  for (const std::string& image : images) {
    out += image;
  }
  FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "sandicon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
