// The grain field: all 8192 sand grains, the 160 x 160 occupancy grid they
// live on, and the two buffers through which they are drawn. Built once from
// the sand picture's pixels; afterwards only the simulation (music_clock,
// grain_movement) changes grains and grid, and the scene only reads them.
// No SDL or GL here: the picture arrives as plain 32-bit words.
#pragma once

#include <cstdint>

constexpr int kGrainCount = 8192;
constexpr int kGridSize = 160;
constexpr int kSandPictureWidth = 128;
constexpr int kSandPictureHeight = 64;
constexpr int kSandOriginX = 16;  // grid column of picture column 0
constexpr int kSandOriginY = 96;  // grid row of picture row 0
constexpr int kShuffleSteps = 16384;
constexpr int kLineVertexCount = 2 * kGrainCount;  // two vertices per grain

struct Grain {
  int32_t x;       // grid column, 0..159
  int32_t y;       // grid row, 0..159
  float vx;        // cells per tick
  float vy;        // cells per tick
  uint32_t color;  // bytes in memory: picture blue, green, red, alpha (drawn as R, G, B, A)
};

// Cell (x, y) is cells[y][x]: 0 when empty, else the index of its grain + 1.
struct GrainGrid {
  int32_t cells[kGridSize][kGridSize];
};

extern Grain grains[kGrainCount];
extern GrainGrid grainGrid;

// Heap buffers, allocated once by allocateLineBuffers and kept for the run.
extern float* lineVertices;     // kLineVertexCount x (x, y, z)
extern uint32_t* lineColors;    // kLineVertexCount colour words, fixed after the build

void allocateLineBuffers();

// Builds the field from the picture: clears the grid, shuffles which grain
// takes which pixel (rand() from its start state, so the same every time), places
// each grain in its pixel's cell and registers it in the grid and lineColors.
// `pixels` holds 64 rows of 128 words, rows `pitchBytes` apart.
void buildGrainField(const uint32_t* pixels, int pitchBytes);

// pixelToGrain[p] for p = row * 128 + column, as the next buildGrainField makes it.
void shufflePixelToGrain(int32_t pixelToGrain[kGrainCount]);
