// Grain-field fixtures for the simulation tests: the real start state built
// from a synthetic picture, a nearly empty field for single grains, and the
// grid invariant.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// 128 x 64 pixel words, every one different, top row first.
std::vector<uint32_t> testPicturePixels();

// The start state the demo builds, from testPicturePixels(), and SimState at
// its start values.
void buildTestField();

// An empty grid; grains keep whatever they hold but none is registered.
void clearGrid();

// Puts grain `index` into cell (x, y) with the given velocity and registers it.
void placeGrain(int index, int x, int y, float vx, float vy);

// Parks grains first..8191 in the bottom rows, packed from (0, 159) leftwards
// and upwards, at rest: without gravity they never move. Rows 108..159 hold them.
void parkGrainsFrom(int first);

// Every grain's cell holds its index + 1 and no other cell is non-zero.
::testing::AssertionResult gridMatchesGrains();
