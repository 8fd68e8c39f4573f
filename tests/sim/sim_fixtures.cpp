// tests/sim/sim_fixtures.cpp -- grain-field fixtures for the simulation tests.
#include "tests/sim/sim_fixtures.h"

#include <cstring>

#include "sim/grain_field.h"
#include "sim/music_clock.h"

std::vector<uint32_t> testPicturePixels() {
  std::vector<uint32_t> pixels(kSandPictureWidth * kSandPictureHeight);
  for (size_t p = 0; p < pixels.size(); ++p) {
    // Alpha is always 0xFF; the rest comes from p x 2654435761 shifted right 8 and cut to 32 bits.
    // For p = 1: 0x9E3779B1 >> 8 = 0x9E3779, giving 0xFF9E3779.
    pixels[p] = 0xFF000000u | static_cast<uint32_t>(p * 2654435761u >> 8);
  }
  return pixels;
}

void buildTestField() {
  static const std::vector<uint32_t> pixels = testPicturePixels();
  if (lineColors == nullptr) {
    allocateLineBuffers();
  }
  // The pixels are built once per process; the pitch is width x 4 because each pixel is one 4-byte
  // word and the rows are packed.
  buildGrainField(pixels.data(), kSandPictureWidth * 4);
  resetSimState();
}

void clearGrid() {
  std::memset(&grainGrid, 0, sizeof grainGrid);
}

void placeGrain(int index, int x, int y, float vx, float vy) {
  grains[index] = Grain{x, y, vx, vy, 0};
  // Cells hold index + 1 so that 0 can mean empty; the grain's previous cell is not cleared here.
  grainGrid.cells[y][x] = index + 1;
}

void parkGrainsFrom(int first) {
  for (int i = first, cell = 0; i < kGrainCount; ++i, ++cell) {
    // Cell 0 goes to the bottom-right corner, cell 1 one to its left, and after kGridSize cells
    // the next row up starts again at the right edge.
    placeGrain(i, kGridSize - 1 - cell % kGridSize, kGridSize - 1 - cell / kGridSize, 0.0f, 0.0f);
  }
}

::testing::AssertionResult gridMatchesGrains() {
  int occupied = 0;
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      occupied += grainGrid.cells[y][x] != 0;
    }
  }
  for (int i = 0; i < kGrainCount; ++i) {
    const Grain& grain = grains[i];
    if (grain.x < 0 || grain.x >= kGridSize || grain.y < 0 || grain.y >= kGridSize) {
      return ::testing::AssertionFailure()
             << "grain " << i << " outside the grid at " << grain.x << ", " << grain.y;
    }
    if (grainGrid.cells[grain.y][grain.x] != i + 1) {
      return ::testing::AssertionFailure()
             << "cell of grain " << i << " holds " << grainGrid.cells[grain.y][grain.x];
    }
  }
  // Two grains in one cell already fail above, since a cell holds one index; this count catches
  // non-zero cells that no grain claims.
  if (occupied != kGrainCount) {
    return ::testing::AssertionFailure() << occupied << " cells occupied, not " << kGrainCount;
  }
  return ::testing::AssertionSuccess();
}
