// sim/grain_field.cpp -- builds the grain field from the sand picture's pixels.
#include "sim/grain_field.h"

#include <cstdlib>
#include <cstring>

Grain grains[kGrainCount];
GrainGrid grainGrid;
float* lineVertices = nullptr;
uint32_t* lineColors = nullptr;

void allocateLineBuffers() {
  lineVertices = static_cast<float*>(std::malloc(kLineVertexCount * 3 * sizeof(float)));
  lineColors = static_cast<uint32_t*>(std::malloc(kLineVertexCount * sizeof(uint32_t)));
}

void shufflePixelToGrain(int32_t pixelToGrain[kGrainCount]) {
  // The C standard makes an unseeded rand() run the sequence of srand(1);
  // restarting it here keeps every build of the field, in any process and
  // however often, on the one permutation the demo shows.
  std::srand(1);
  for (int n = 0; n < kGrainCount; ++n) {
    pixelToGrain[n] = kGrainCount - 1 - n;
  }
  for (int step = 0; step < kShuffleSteps; ++step) {
    const int i = std::rand() % kGrainCount;  // the first draw gives i
    const int j = std::rand() % kGrainCount;
    if (i != j) {
      const int32_t kept = pixelToGrain[i];
      pixelToGrain[i] = pixelToGrain[j];
      pixelToGrain[j] = kept;
    }
  }
}

namespace {

void placeGrains(const int32_t pixelToGrain[kGrainCount], const uint32_t* pixels,
                 int pitchBytes) {
  const unsigned char* rowBytes = reinterpret_cast<const unsigned char*>(pixels);
  for (int r = 0; r < kSandPictureHeight; ++r, rowBytes += pitchBytes) {
    for (int k = 0; k < kSandPictureWidth; ++k) {
      Grain& grain = grains[pixelToGrain[r * kSandPictureWidth + k]];
      grain.x = kSandOriginX + k;
      grain.y = kSandOriginY + r;
      std::memcpy(&grain.color, rowBytes + k * 4, sizeof grain.color);
    }
  }
}

void registerGrains() {
  for (int g = 0; g < kGrainCount; ++g) {
    Grain& grain = grains[g];
    grainGrid.cells[grain.y][grain.x] = g + 1;
    // Every grain starts with a velocity equal to its own cell coordinates.
    grain.vx = static_cast<float>(grain.x);
    grain.vy = static_cast<float>(grain.y);
    lineColors[2 * g] = grain.color;
    lineColors[2 * g + 1] = grain.color;
  }
}

}  // namespace

void buildGrainField(const uint32_t* pixels, int pitchBytes) {
  std::memset(&grainGrid, 0, sizeof grainGrid);
  static int32_t pixelToGrain[kGrainCount];
  shufflePixelToGrain(pixelToGrain);
  placeGrains(pixelToGrain, pixels, pitchBytes);
  registerGrains();
}
