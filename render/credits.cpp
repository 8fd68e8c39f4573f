// render/credits.cpp -- the credits column: its texts, where each row stands
// on the millisecond timer, and the pass that restarts once all have gone by.
#include "render/credits.h"

#include <cmath>

#include "assets/bitmap_font.h"
#include "platform/frame_clock.h"

const char* const creditLines[kCreditLineCount] = {
    "rEEr 2005 is dead",
    "",
    "",
    "Long live rEEr 2006!",
    "",
    "",
    "",
    "Here once again with",
    "the first official",
    "product of the year..",
    "",
    "",
    "",
    "Code by",
    "Morvand",
    "",
    "",
    "Music by",
    "Kelisto",
    "",
    "",
    "Color advice",
    "Ambrule",
    "",
    "",
    "",
    "1.1.2006 00:00:00.0000",
    "",
    "",
    "",
    "",
    "",
};

uint32_t scrollStartTicks = 0;

namespace {

constexpr int kFirstRowBase = 520;  // virtual units; where a row has x 20 and scale 1
constexpr int kRowSpacing = 40;
constexpr int kColumnEnd = 1800;         // base a row after the last would have
constexpr double kRestartAbove = -32.0;  // how far past the top edge that base must go
constexpr double kRisePerMs = 0.01;      // 10 virtual units per second
constexpr float kDriftOrigin = 520.0f;
constexpr double kLeftMargin = 20.0;
constexpr double kDriftCurve = 0.0025;
constexpr double kGrowthCurve = 0.00001;

// The timer wraps after about 49 days; the difference is taken modulo 2^32 and
// read as signed, so a start just before the wrap still gives a small elapsed.
int32_t elapsedSince(uint32_t start, uint32_t now) {
  return static_cast<int32_t>(now - start);
}

bool passIsOver(int32_t elapsedMs) {
  return kColumnEnd - elapsedMs * kRisePerMs < kRestartAbove;
}

}  // namespace

CreditPlacement creditPlacement(int row, int32_t elapsedMs) {
  const int base = kFirstRowBase + kRowSpacing * row;
  const float y = static_cast<float>(base - elapsedMs * kRisePerMs);
  const double d = std::pow(static_cast<double>(kDriftOrigin) - y, 2.0);
  CreditPlacement placement;
  placement.x = static_cast<float>(kLeftMargin + kDriftCurve * d);
  placement.y = y;
  placement.scale = static_cast<float>(1.0 + kGrowthCurve * d);
  return placement;
}

int32_t advanceScroll(uint32_t now) {
  if (passIsOver(elapsedSince(scrollStartTicks, now))) {
    scrollStartTicks = now;
  }
  return elapsedSince(scrollStartTicks, now);
}

void drawCredits() {
  const int32_t elapsedMs = advanceScroll(tickClock());
  for (int row = 0; row < kCreditLineCount; ++row) {
    const CreditPlacement p = creditPlacement(row, elapsedMs);
    font.drawText(creditLines[row], p.x, p.y, p.scale);
  }
}
