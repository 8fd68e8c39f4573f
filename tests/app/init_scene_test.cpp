// The scene set-up builds the grain field from the sand picture: every pixel
// becomes one grain in its own cell, with its colour and a starting velocity
// equal to its cell coordinates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "app/demo.h"
#include "sim/grain_field.h"
#include "tests/support/files.h"
#include "tests/support/gl_context.h"
#include "tools/common/bmp_writer.h"

namespace {

// Every pixel of the fixture has its own colour: red = column, green = row,
// blue = 77; pixel (0, 0) is pure red instead.
void writeIdentifiablePicture(const std::string& path) {
  std::vector<uint8_t> rgb;
  for (int row = 0; row < kSandPictureHeight; ++row) {
    for (int column = 0; column < kSandPictureWidth; ++column) {
      const bool first = row == 0 && column == 0;
      rgb.insert(rgb.end(), {uint8_t(first ? 255 : column), uint8_t(row), uint8_t(first ? 0 : 77)});
    }
  }
  writeBmp24(path, kSandPictureWidth, kSandPictureHeight, rgb);
}

// The grain colour the set-up gives picture pixel (row, column): the word
// 0xAARRGGBB, so blue, green, red, alpha in memory.
uint32_t expectedColor(int row, int column) {
  if (row == 0 && column == 0) {
    return 0xFFFF0000;
  }
  return 0xFF000000u | uint32_t(column) << 16 | uint32_t(row) << 8 | 77u;
}

class InitScene : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    openTestGlContext();
    const std::string dir = makeTempDir();
    writeIdentifiablePicture(dir + "/05sand06.bmp");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    initScene(1024, 768);
    ASSERT_EQ(chdir(previous), 0);
  }

  static int grainAt(int x, int y) { return grainGrid.cells[y][x] - 1; }
};

TEST_F(InitScene, GridHoldsEveryGrainOnceInThePictureRectangle) {
  std::set<int> seen;
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      const int32_t value = grainGrid.cells[y][x];
      const bool inside = x >= 16 && x <= 143 && y >= 96 && y <= 159;
      if (!inside) {
        ASSERT_EQ(value, 0) << x << "," << y;
        continue;
      }
      ASSERT_GE(value, 1);
      ASSERT_LE(value, kGrainCount);
      EXPECT_TRUE(seen.insert(value).second) << "value " << value << " twice";
      EXPECT_EQ(grains[value - 1].x, x);
      EXPECT_EQ(grains[value - 1].y, y);
    }
  }
  EXPECT_EQ(seen.size(), size_t(kGrainCount));
}

TEST_F(InitScene, EachPixelBecomesTheGrainInItsCellWithItsColour) {
  for (int row = 0; row < kSandPictureHeight; ++row) {
    for (int column = 0; column < kSandPictureWidth; ++column) {
      ASSERT_EQ(grains[grainAt(16 + column, 96 + row)].color, expectedColor(row, column))
          << "pixel " << row << "," << column;
    }
  }
  // The corners and one inner pixel, as cells.
  EXPECT_EQ(grains[grainAt(16, 96)].color, expectedColor(0, 0));
  EXPECT_EQ(grains[grainAt(143, 159)].color, expectedColor(63, 127));
  EXPECT_EQ(grains[grainAt(36, 106)].color, expectedColor(10, 20));
}

TEST_F(InitScene, PureRedPixelIsStoredBlueGreenRedAlpha) {
  const uint32_t color = grains[grainAt(16, 96)].color;
  uint8_t bytes[4];
  std::memcpy(bytes, &color, 4);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 255);  // the picture's red lands where GL reads blue
  EXPECT_EQ(bytes[3], 255);
}

TEST_F(InitScene, VelocitiesStartAtTheCellCoordinatesAndColoursFillBothVertices) {
  for (int g = 0; g < kGrainCount; ++g) {
    ASSERT_EQ(grains[g].vx, float(grains[g].x)) << g;
    ASSERT_EQ(grains[g].vy, float(grains[g].y)) << g;
    ASSERT_EQ(lineColors[2 * g], grains[g].color) << g;
    ASSERT_EQ(lineColors[2 * g + 1], grains[g].color) << g;
  }
}

TEST_F(InitScene, RebuildingGivesTheSamePermutation) {
  Grain first[kGrainCount];
  std::memcpy(first, grains, sizeof first);
  std::vector<uint32_t> pixels(kGrainCount);
  for (int row = 0; row < kSandPictureHeight; ++row) {
    for (int column = 0; column < kSandPictureWidth; ++column) {
      pixels[row * kSandPictureWidth + column] = expectedColor(row, column);
    }
  }
  buildGrainField(pixels.data(), kSandPictureWidth * 4);
  EXPECT_EQ(std::memcmp(first, grains, sizeof first), 0);
}

TEST(Permutation, IsAPermutationThatMovesMostPixels) {
  int32_t pixelToGrain[kGrainCount];
  shufflePixelToGrain(pixelToGrain);
  std::set<int32_t> values(pixelToGrain, pixelToGrain + kGrainCount);
  EXPECT_EQ(values.size(), size_t(kGrainCount));
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), kGrainCount - 1);
  int unmoved = 0;  // still at the descending start order
  for (int n = 0; n < kGrainCount; ++n) {
    unmoved += pixelToGrain[n] == kGrainCount - 1 - n;
  }
  EXPECT_LT(unmoved, kGrainCount / 10);
}

// FNV-1a over the entries, each as four bytes from the lowest.
uint64_t digestOf(const int32_t* values, int count) {
  uint64_t digest = 0xcbf29ce484222325u;
  for (int n = 0; n < count; ++n) {
    for (int byte = 0; byte < 4; ++byte) {
      digest ^= (static_cast<uint32_t>(values[n]) >> (8 * byte)) & 0xffu;
      digest *= 0x100000001b3u;
    }
  }
  return digest;
}

// The C library's unseeded rand() sequence fixes the shuffle: any change to
// the fill order, the draws or the exchanges gives other values.
TEST(Permutation, IsPinnedByItsValues) {
  int32_t pixelToGrain[kGrainCount];
  shufflePixelToGrain(pixelToGrain);
  const int32_t first[] = {1473, 6246, 6700, 6773};
  const int32_t last[] = {2429, 3585, 8147, 4978};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(pixelToGrain[n], first[n]) << "entry " << n;
    EXPECT_EQ(pixelToGrain[kGrainCount - 4 + n], last[n]) << "entry " << kGrainCount - 4 + n;
  }
  EXPECT_EQ(digestOf(pixelToGrain, kGrainCount), 0x2110b6bd001ecfd5u);
}

}  // namespace
