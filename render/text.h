// Text geometry: the triangle strip of one line of text on the virtual
// 640 x 480 screen, built into plain arrays so it tests without GL. drawText
// (render/text.cpp) draws what this builds.
#pragma once

#include "assets/bitmap_font.h"

constexpr float kVirtualToNdcX = 0.003125f;     // 2/640
constexpr float kVirtualToNdcY = 0.004166667f;  // stands for 2/480

// Fills 8 * length(text) vertices: `positions` x y z in normalised device
// coordinates, `texCoords` s t; vertices 6 and 7 of the last character are
// never drawn and not written. A code of 128 or more lays out like a glyph of
// all zeros. Returns the number of vertices to draw, 8n - 4, or 0 for an
// empty text.
int buildTextStrip(const BitmapFont& font, const char* text, float x, float y, float* positions,
                   float* texCoords);
