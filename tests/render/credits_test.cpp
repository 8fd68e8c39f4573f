// tests/render/credits_test.cpp -- the credit texts, where each row stands,
// and drawCredits on a real GL context driven by a virtual millisecond timer.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/bitmap_font.h"
#include "platform/frame_clock.h"
#include "render/credits.h"
#include "tests/support/gl_context.h"

namespace {

TEST(CreditLines, HoldTheTextsRowByRowWithBlankRowsEmpty) {
  const std::vector<std::string> expected = {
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
  ASSERT_EQ(expected.size(), static_cast<size_t>(kCreditLineCount));
  for (int row = 0; row < kCreditLineCount; ++row) {
    ASSERT_NE(creditLines[row], nullptr) << "row " << row;
    EXPECT_EQ(creditLines[row], expected[row]) << "row " << row;
  }
}

TEST(CreditPlacement, RowsRiseDriftAndGrowAlongTheParabola) {
  struct Case {
    int row;
    int32_t elapsedMs;
    float x, y, scale;
  };
  const Case cases[] = {
      {0, 0, 20.0f, 520.0f, 1.0f},              // the base height: no drift, no growth
      {31, 0, 3864.0f, 1760.0f, 16.376f},       // below the base drifts and grows too
      {0, 4000, 24.0f, 480.0f, 1.016f},         // bottom edge
      {0, 28000, 216.0f, 240.0f, 1.784f},       // middle
      {0, 52000, 696.0f, 0.0f, 3.704f},         // top edge
      {5, 30000, 45.0f, 420.0f, 1.1f},          // 40 units per row, 10 per second
      {31, 183200, 896.16f, -72.0f, 4.50464f},  // last row when the pass ends
      {0, -4000, 24.0f, 560.0f, 1.016f},        // before the pass began
  };
  for (const Case& c : cases) {
    const CreditPlacement p = creditPlacement(c.row, c.elapsedMs);
    SCOPED_TRACE(testing::Message() << "row " << c.row << " at " << c.elapsedMs << " ms");
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
    EXPECT_FLOAT_EQ(p.scale, c.scale);
  }
  const CreditPlacement first = creditPlacement(0, 0);
  EXPECT_EQ(first.x, 20.0f);
  EXPECT_EQ(first.y, 520.0f);
  EXPECT_EQ(first.scale, 1.0f);
}

// drawCredits on a real context, its timer replaced by `fakeNow`. Every
// printable character is a 4 x 4 white square from 22 to 18 units above the
// baseline, so a drawn row lights the pixel at its first square's centre.
uint32_t fakeNow = 0;
uint32_t fakeTicks() {
  return fakeNow;
}

class DrawCredits : public testing::Test {
 protected:
  void SetUp() override {
    openTestGlContext();
    static GLuint texture = makeSolidTexture({255, 255, 255, 255});
    font = BitmapFont{};
    font.textureId = texture;
    for (int code = 32; code < 127; ++code) {
      font.glyphs[code] = {0.0f, 0.0f, 1.0f, 1.0f, 4.0f, 4.0f, 0.0f, -22.0f, 4.0f};
    }
    savedClock_ = tickClock;
    tickClock = fakeTicks;

    glViewport(0, 0, 1024, 768);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    tickClock = savedClock_;
    scrollStartTicks = 0;
  }

  TickClock savedClock_ = nullptr;
};

TEST_F(DrawCredits, RestartsOnlyOnceTheColumnHasPassedTheTop) {
  struct Case {
    const char* name;
    uint32_t start, now;
    uint32_t startAfter;
  };
  const Case cases[] = {
      {"last base exactly 32 above the top", 0, 183200, 0},
      {"one millisecond later", 0, 183201, 183201},
      {"measured from the pass start", 1000, 184200, 1000},
      {"measured from the pass start, past the end", 1000, 184201, 184201},
      {"timer wrapped past 0, small elapsed", UINT32_MAX - 99, 100, UINT32_MAX - 99},
      {"timer wrapped past 0, pass over", UINT32_MAX - 183000, 1000, 1000},
      {"timer behind the start", 5000, 4000, 5000},
      {"timer half the range behind", 0x80000005u, 5, 0x80000005u},
      {"largest positive elapsed", 0, 0x7fffffffu, 0x7fffffffu},
  };
  for (const Case& c : cases) {
    scrollStartTicks = c.start;
    fakeNow = c.now;
    drawCredits();
    EXPECT_EQ(scrollStartTicks, c.startAfter) << c.name;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawCredits, DrawsTheTextRowsWhereTheyStandAndNothingForBlankRows) {
  const int32_t elapsedMs = 60000;  // rows 6 to 14 on screen
  scrollStartTicks = 1000;
  fakeNow = 1000 + elapsedMs;
  drawCredits();
  EXPECT_EQ(scrollStartTicks, 1000u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no draw of -4 vertices

  int textRows = 0, blankRows = 0;
  for (int row = 0; row < kCreditLineCount; ++row) {
    const CreditPlacement p = creditPlacement(row, elapsedMs);
    // Centre of the row's first square, through the virtual screen and the
    // enlargement about the centre, in window pixels from the top-left.
    const double ndcX = ((p.x + 2.0) * 0.003125 - 1.0) * p.scale;
    const double ndcY = (1.0 - (p.y - 20.0) / 240.0) * p.scale;
    const int px = static_cast<int>((ndcX + 1.0) * 512.0);
    const int py = static_cast<int>((1.0 - ndcY) * 384.0);
    if (px < 4 || px > 1019 || py < 4 || py > 763) {
      continue;
    }
    const bool blank = creditLines[row][0] == '\0';
    ++(blank ? blankRows : textRows);
    EXPECT_EQ(readPixel(px, py)[0], blank ? 0 : 255) << "row " << row << " at " << px << ", " << py;
  }
  EXPECT_GE(textRows, 5);
  EXPECT_GE(blankRows, 4);
}

}  // namespace
