// assets/pixel_format.cpp -- 32-bit SDL pixel format records by field name.
#include "assets/pixel_format.h"

namespace {

// Chosen when the record has a surface-wide alpha (SDL 1.2); the overload
// below, which does nothing, when it does not.
template <typename Format>
auto setSurfaceAlpha(Format& format, uint8_t alpha, int) -> decltype(format.alpha = alpha, void()) {
  format.alpha = alpha;
}

template <typename Format>
void setSurfaceAlpha(Format&, uint8_t, long) {}

uint8_t shiftOf(uint32_t mask) {
  return mask == 0 ? 0 : static_cast<uint8_t>(__builtin_ctz(mask));
}

}  // namespace

SDL_PixelFormat pixelFormat32(uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask,
                              uint8_t alpha) {
  SDL_PixelFormat format{};  // null palette, no loss, colour key 0
  format.BitsPerPixel = 32;
  format.BytesPerPixel = 4;
  format.Rmask = rmask;
  format.Gmask = gmask;
  format.Bmask = bmask;
  format.Amask = amask;
  format.Rshift = shiftOf(rmask);
  format.Gshift = shiftOf(gmask);
  format.Bshift = shiftOf(bmask);
  format.Ashift = shiftOf(amask);
  setSurfaceAlpha(format, alpha, 0);
  return format;
}
