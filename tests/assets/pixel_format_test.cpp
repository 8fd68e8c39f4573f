// The two conversion records, built by field name, hold every SDL 1.2 field
// the loaders rely on.
#include "assets/pixel_format.h"

#include <gtest/gtest.h>

#include "assets/sand_picture.h"
#include "assets/texture.h"

namespace {

// One row of the table: a record under test and what its fields must hold. Masks and shifts are
// listed red, green, blue, alpha, so mask i is 0xFF shifted left by shifts[i]; for example, sand
// red is 0xFF << 16 = 0xFF0000.
struct Expected {
  const char* name;
  const SDL_PixelFormat& format;
  uint32_t masks[4];  // R G B A
  uint8_t shifts[4];
  uint8_t alpha;
};

TEST(PixelFormat, RecordsHoldEveryField) {
  const Expected cases[] = {
      {"texture", kTexturePixelFormat, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {0, 8, 16, 24}, 0},
      {"sand", kSandPixelFormat, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {16, 8, 0, 24}, 255},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    const SDL_PixelFormat& f = c.format;
    EXPECT_EQ(f.palette, nullptr);
    EXPECT_EQ(f.BitsPerPixel, 32);
    EXPECT_EQ(f.BytesPerPixel, 4);
    // The losses are small unsigned values, so a zero sum means each one is zero: every channel
    // keeps all eight bits.
    EXPECT_EQ(f.Rloss + f.Gloss + f.Bloss + f.Aloss, 0);
    EXPECT_EQ(f.Rmask, c.masks[0]);
    EXPECT_EQ(f.Gmask, c.masks[1]);
    EXPECT_EQ(f.Bmask, c.masks[2]);
    EXPECT_EQ(f.Amask, c.masks[3]);
    EXPECT_EQ(f.Rshift, c.shifts[0]);
    EXPECT_EQ(f.Gshift, c.shifts[1]);
    EXPECT_EQ(f.Bshift, c.shifts[2]);
    EXPECT_EQ(f.Ashift, c.shifts[3]);
    EXPECT_EQ(f.colorkey, 0u);
    // The two records differ here: the texture's per-surface alpha is 0, the sand's is 255.
    EXPECT_EQ(f.alpha, c.alpha);
  }
}

}  // namespace
