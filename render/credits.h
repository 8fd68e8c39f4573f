// Credits scroller: the 32 credit lines rising over the scene on the
// millisecond timer, drifting right along a parabola and growing as they rise;
// the column starts again from below once it has passed the top.
#pragma once

#include <cstdint>

constexpr int kCreditLineCount = 32;

extern const char* const creditLines[kCreditLineCount];
extern uint32_t scrollStartTicks;  // timer value at which the current pass began

struct CreditPlacement {
  float x;  // pen start, virtual units
  float y;  // baseline, virtual units
  float scale;
};

// Where row `row` stands after `elapsedMs` of the pass.
CreditPlacement creditPlacement(int row, int32_t elapsedMs);

// Starts a new pass at timer value `now` once the column has gone by, as
// every frame's credits do first; returns the ms since the pass began.
int32_t advanceScroll(uint32_t now);

void drawCredits();
