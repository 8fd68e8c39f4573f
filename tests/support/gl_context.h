// A real OpenGL context for tests: with no DISPLAY, SDL uses its offscreen
// driver and Mesa renders in software, so tests read back real pixels and state.
#pragma once

#include <array>
#include <cstdint>

// Opens a 1024 x 768 OpenGL mode once per process and leaves it current.
void openTestGlContext();

// RGBA bytes of the back buffer's pixel at (x, y), y counted from the top.
std::array<uint8_t, 4> readPixel(int x, int y);

// A new 8 x 8 texture of one RGBA colour, nearest filtering; left unbound.
uint32_t makeSolidTexture(const std::array<uint8_t, 4>& rgba);
