// Scene drawing: grain and box geometry, the spin and roll angles, the GL
// state a frame leaves behind, and what lands on the screen.
#include "render/scene.h"

#include <GL/glu.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/frame_clock.h"
#include "sim/grain_field.h"
#include "sim/music_clock.h"
#include "tests/support/gl_context.h"

namespace {

// Grain cells step by 1/160 from -0.5: x 159 gives -0.5 + 159 × 0.00625 = 0.49375 and y 16 gives
// -0.4. Each grain becomes two vertices, one at z -0.1 and one at z 0.1.
TEST(SceneGeometry, GrainsAreLinesThroughTheBoxDepthAtTheirCell) {
  grains[0].x = 0;
  grains[0].y = 0;
  grains[1].x = 159;
  grains[1].y = 159;
  grains[2].x = 80;
  grains[2].y = 16;
  // The buffer is sized for kLineVertexCount vertices of three floats, but only the first 18
  // floats are compared: three grains of two vertices each.
  std::vector<float> vertices(kLineVertexCount * 3);
  writeGrainVertices(vertices.data());
  const float expected[3][6] = {
      {-0.5f, -0.5f, -0.1f, -0.5f, -0.5f, 0.1f},
      {0.49375f, 0.49375f, -0.1f, 0.49375f, 0.49375f, 0.1f},
      // The cell size is a float constant taken into double: the middle
      // column lands a hair right of 0, not on it.
      {7.4505806e-09f, -0.4f, -0.1f, 7.4505806e-09f, -0.4f, 0.1f},
  };
  for (int g = 0; g < 3; ++g) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(vertices[6 * g + i], expected[g][i]) << "grain " << g << " value " << i;
    }
  }
}

// Each of the 12 edges has both ends on the box's faces on every axis, z at kBoxHalfDepth and x
// and y at kBoxHalfSize. Its two ends differ on exactly one axis.
TEST(SceneGeometry, BoxEdgesSpanTheBoxAndEachRunsAlongOneAxis) {
  for (int segment = 0; segment < 12; ++segment) {
    const float* from = boxEdgeVertices + 6 * segment;
    const float* to = from + 3;
    int axesChanged = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float half = axis == 2 ? kBoxHalfDepth : kBoxHalfSize;
      EXPECT_EQ(std::fabs(from[axis]), half);
      EXPECT_EQ(std::fabs(to[axis]), half);
      axesChanged += from[axis] != to[axis];
    }
    EXPECT_EQ(axesChanged, 1) << "segment " << segment;
  }
}

TEST(SceneAngles, YawTurnsOncePerTenSecondsInSinglePrecision) {
  const struct {
    uint32_t ticks;
    float degrees;
  } cases[] = {{0, 0.0f}, {2500, 90.0f}, {5000, 180.0f}, {10000, 360.0f}, {1000, 35.999996f}};
  // The period is 10000 ticks, so 2500 ticks is a quarter turn of 90 degrees. 1000 ticks gives
  // 35.999996 rather than 36 because the product is formed in float.
  for (const auto& c : cases) {
    EXPECT_EQ(yawDegrees(c.ticks), c.degrees) << c.ticks;
  }
}

TEST(SceneAngles, RollTakesPiAsThreePointOneFour) {
  EXPECT_EQ(rollDegrees(0), 180.0f);
  // Roll starts at 180 degrees and gains 180 / 3.14 = 57.3248... degrees per 1000 ticks, so 1000
  // gives 237.3248407.... The next check pins that this is rounded to float only once.
  EXPECT_EQ(rollDegrees(1000), 237.32484f);
  EXPECT_EQ(rollDegrees(1000), static_cast<float>(237.3248407643312));
}

// drawScene reads time through tickClock, which SceneFrame points here, so each test fixes the
// frame's time by setting frozenTicks.
uint32_t frozenTicks = 0;
uint32_t frozenClock() { return frozenTicks; }

class SceneFrame : public testing::Test {
 protected:
  void SetUp() override {
    openTestGlContext();
    // The line buffers are globals that outlive each test, so they are allocated only on the first
    // SetUp.
    if (lineVertices == nullptr) {
      allocateLineBuffers();
    }
    // A field whose every pixel is orange-ish; colours are checked on the screen.
    std::vector<uint32_t> pixels(kGrainCount, 0xFF2080F0);
    buildGrainField(pixels.data(), kSandPictureWidth * 4);
    resetSimState();
    // The real clock is saved before the swap and put back in TearDown, so tests outside this
    // fixture get real time again.
    savedClock_ = tickClock;
    tickClock = frozenClock;
    frozenTicks = 0;
    // 1024 by 768 is the 4:3 aspect that expectedMatrix passes to gluPerspective.
    setupGlState(1024, 768);
  }
  void TearDown() override { tickClock = savedClock_; }

  static std::vector<double> matrix(GLenum which) {
    std::vector<double> m(16);
    glGetDoublev(which, m.data());
    return m;
  }

  // Builds a reference matrix with the same GL calls on a pushed copy, then pops it, so the matrix
  // under test is untouched. It does leave `mode` as the current matrix mode, so GL_MATRIX_MODE
  // must be read before calling it.
  static std::vector<double> expectedMatrix(GLenum mode, double fov, float distance, float yaw,
                                            float roll) {
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
    if (mode == GL_PROJECTION) {
      gluPerspective(fov, 4.0 / 3.0, 0.1, 1024);
    } else {
      glTranslatef(0, 0, distance);
      glRotatef(yaw, 0, 1, 0);
      glRotatef(roll, 0, 0, 1);
    }
    std::vector<double> m = matrix(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX);
    glPopMatrix();
    return m;
  }

  TickClock savedClock_ = nullptr;
};

TEST_F(SceneFrame, LeavesTheBlackBoxCameraAndTheDocumentedState) {
  zoomPulse = 0.5f;
  // Yaw is expected from the clock (2500 ticks giving 90 degrees), while roll is expected from
  // smoothedAngle (1000).
  smoothedAngle = 1000;
  frozenTicks = 2500;
  drawScene();

  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  const std::vector<double> modelview = matrix(GL_MODELVIEW_MATRIX);
  const std::vector<double> projection = matrix(GL_PROJECTION_MATRIX);
  EXPECT_EQ(modelview, expectedMatrix(GL_MODELVIEW, 0, -2.5f, 90, rollDegrees(1000)));
  EXPECT_EQ(projection, expectedMatrix(GL_PROJECTION, 60, 0, 0, 0));

  GLfloat lineWidth = 0, color[4] = {}, clear[4] = {};
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glGetFloatv(GL_CURRENT_COLOR, color);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(lineWidth, 4);
  EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0.1f, 0.1f, 0.2f, 1}));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(std::vector<float>(lineVertices, lineVertices + kBoxVertexCount * 3),
            std::vector<float>(boxEdgeVertices, boxEdgeVertices + kBoxVertexCount * 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneFrame, ShowsThePictureInTheLowerHalfOfTheBoxOverTheBackground) {
  drawScene();
  const auto background = readPixel(5, 5);
  // 0.1 and 0.2 of 255 round to 26 and 51, which is the clear colour read back.
  EXPECT_EQ(background[0], 26);
  EXPECT_EQ(background[1], 26);
  EXPECT_EQ(background[2], 51);
  // Below the centre: grains, drawn with their bytes taken as red, green, blue.
  const auto sand = readPixel(512, 480);
  // The field's 0xFF2080F0 reads back as red 0xF0, green 0x80 and blue 0x20, so its lowest byte
  // becomes red.
  EXPECT_EQ(sand[0], 0xF0);
  EXPECT_EQ(sand[1], 0x80);
  EXPECT_EQ(sand[2], 0x20);
  // Above the centre the box is empty: the background shows through.
  const auto empty = readPixel(512, 300);
  EXPECT_EQ(empty[0], 26);
  EXPECT_EQ(empty[2], 51);
}

}  // namespace
