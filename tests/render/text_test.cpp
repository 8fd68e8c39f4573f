// tests/render/text_test.cpp -- the text strip as plain arrays, and drawText
// on a real headless GL context: pixels, depth and the state it leaves.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "assets/bitmap_font.h"
#include "render/text.h"
#include "tests/support/gl_context.h"

namespace {

// One strip slot, holding position and texture coordinate together. It is compared with exact
// float equality so that any difference in rounding shows.
struct Vertex {
  float x, y, z, s, t;
  bool operator==(const Vertex& o) const {
    return x == o.x && y == o.y && z == o.z && s == o.s && t == o.t;
  }
};

std::ostream& operator<<(std::ostream& out, const Vertex& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << " | " << v.s << ", " << v.t << ")";
}

struct Strip {
  // What buildTextStrip returns: 4 for one character, then 8 more for each further one (12 for
  // two, 28 for four), and 0 for empty text.
  int count;
  std::vector<Vertex> vertices;  // all 8n, drawn or not
};

// Gives buildTextStrip 8 slots per character and zips its separate position (3 floats) and texture
// (2 floats) arrays into Vertex values. Character k's quad starts at slot 8k.
Strip buildStrip(const BitmapFont& font, const std::string& text, float x, float y) {
  const size_t slots = 8 * text.size();
  std::vector<float> positions(3 * slots), texCoords(2 * slots);
  Strip strip;
  strip.count = buildTextStrip(font, text.c_str(), x, y, positions.data(), texCoords.data());
  for (size_t i = 0; i < slots; ++i) {
    strip.vertices.push_back({positions[3 * i], positions[3 * i + 1], positions[3 * i + 2],
                              texCoords[2 * i], texCoords[2 * i + 1]});
  }
  return strip;
}

// The virtual-screen corner (px, py) with its texture coordinate, mapped the
// way the strip must: double arithmetic, float factors, one rounding.
Vertex expectedVertex(double px, double py, float s, float t) {
  // 640 × 0.003125 and 480 × 0.004166667 each span 2, mapping the virtual screen onto -1 to 1 with
  // y flipped: px 320 gives 0 and py 0 gives 1. z is always 1.
  return {static_cast<float>(px * 0.003125f - 1.0), static_cast<float>(1.0 - py * 0.004166667f),
          1.0f, s, t};
}

// The four corners of a glyph quad with the pen at `pen` and baseline `y`.
std::vector<Vertex> expectedQuad(const BitmapFont& font, const GlyphMetrics& g, double pen,
                                 double y) {
  // Corners go top-left, top-right, bottom-left, bottom-right, the order a strip needs for two
  // triangles. The top is the baseline plus yOffset minus base, so with base 26 and yOffset 0 a
  // baseline of 26 puts the top at 0.
  const double left = pen + g.xOffset, right = left + g.width;
  const double top = y + g.yOffset - font.base, bottom = top + g.height;
  return {expectedVertex(left, top, g.texLeft, g.texTop),
          expectedVertex(right, top, g.texRight, g.texTop),
          expectedVertex(left, bottom, g.texLeft, g.texBottom),
          expectedVertex(right, bottom, g.texRight, g.texBottom)};
}

// Only 'A' and 'B' have records; every other code stays zero from font{}. The last field is the
// advance: 20 for 'A' and 18.3 for 'B'.
BitmapFont makeFont() {
  BitmapFont font{};
  font.base = 26.0f;
  font.glyphs['A'] = {0.0f, 0.0f, 0.0703125f, 0.1875f, 18.0f, 24.0f, 1.0f, 3.0f, 20.0f};
  font.glyphs['B'] = {0.0703125f, 0.25f, 0.1328125f, 0.4375f, 16.0f, 24.0f, -2.5f, 0.7f, 18.3f};
  return font;
}

TEST(TextStrip, OneCharacterIsOneQuadAtTheFarPlane) {
  const BitmapFont font = makeFont();
  // 10.3f and 50.7f reach both sides as the same float widened to double, so exact comparison
  // holds.
  const Strip strip = buildStrip(font, "A", 10.3f, 50.7f);
  ASSERT_EQ(strip.count, 4);
  const std::vector<Vertex> drawn(strip.vertices.begin(), strip.vertices.begin() + 4);
  EXPECT_EQ(drawn, expectedQuad(font, font.glyphs['A'], 10.3f, 50.7f));
}

TEST(TextStrip, TwoCharactersJoinThroughTrianglesOfNoArea) {
  const BitmapFont font = makeFont();
  const Strip strip = buildStrip(font, "AB", 10.0f, 50.0f);
  ASSERT_EQ(strip.count, 12);
  const auto a = expectedQuad(font, font.glyphs['A'], 10.0, 50.0);
  const auto b = expectedQuad(font, font.glyphs['B'], 10.0 + 20.0, 50.0);
  // Between quads the strip repeats A's last corner twice and B's first corner twice. Triangles
  // through these repeats have no area, so one strip draws separate glyphs.
  const std::vector<Vertex> expected = {a[0], a[1], a[2], a[3], a[3], a[3],
                                        b[0], b[0], b[0], b[1], b[2], b[3]};
  const std::vector<Vertex> drawn(strip.vertices.begin(), strip.vertices.begin() + 12);
  EXPECT_EQ(drawn, expected);
}

TEST(TextStrip, PenAdvancesBySumOfAdvancesAndOffsetsMoveOnlyTheirQuad) {
  const BitmapFont font = makeFont();
  const Strip strip = buildStrip(font, "ABBA", 5.0f, 40.0f);
  ASSERT_EQ(strip.count, 28);
  // The pens use 18.3f, not 18.3, because the pen is a double sum of float advances: 5 + 20 +
  // 18.3f is the second 'B''s pen.
  const double pens[] = {5.0, 5.0 + 20.0, 5.0 + 20.0 + 18.3f, 5.0 + 20.0 + 18.3f + 18.3f};
  for (int i = 0; i < 4; ++i) {
    const GlyphMetrics& g = font.glyphs[static_cast<unsigned char>("ABBA"[i])];
    const auto quad = expectedQuad(font, g, pens[i], 40.0);
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(strip.vertices[8 * i + v], quad[v]) << "character " << i << " vertex " << v;
    }
  }
}

TEST(TextStrip, PenIsCarriedInDouble) {
  // At 2^24 a float pen would stop moving by 1; the double one does not.
  BitmapFont font{};
  font.glyphs['A'] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  const float x = 16777216.0f;
  const Strip strip = buildStrip(font, "AAA", x, 0.0f);
  // Slot 16 is the third character's top-left corner; two advances of 1 put its pen at 16777218.
  EXPECT_EQ(strip.vertices[16].x, expectedVertex(16777218.0, 0.0, 0, 0).x);
  EXPECT_NE(strip.vertices[16].x, strip.vertices[0].x);
}

TEST(TextStrip, GlyphsWithoutRecordsAndCodesBeyondTheTableAddAQuadOfNoArea) {
  // Non-zero guards around the font show any read outside `glyphs`.
  static struct Guarded {
    float before[2048];
    BitmapFont font;
    float after[4096];
  } guarded;
  std::fill(std::begin(guarded.before), std::end(guarded.before), 1000.0f);
  std::fill(std::begin(guarded.after), std::end(guarded.after), 1000.0f);
  guarded.font = makeFont();
  const BitmapFont& font = guarded.font;

  std::string middles = "\x01";  // a code no record named: all zeros
  for (int code = 128; code < 256; ++code) {
    // Codes 128 to 255 are added as char, which is negative where char is signed. Each must still
    // give the same zero quad as code 1.
    middles += static_cast<char>(code);
  }
  for (const char middle : middles) {
    const std::string text = std::string("A") + middle + "B";
    const Strip strip = buildStrip(font, text, 10.0f, 50.0f);
    // The code is traced as a number because most of these characters do not print.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(middle)));
    ASSERT_EQ(strip.count, 20);
    // A zero record draws at the pen, 10 + 20 after 'A', with its top at the baseline minus base
    // and texture (0, 0). Slots 8 to 13, the middle quad and its two repeats, all sit there.
    const Vertex atPen = expectedVertex(10.0 + 20.0, 50.0 - font.base, 0.0f, 0.0f);
    for (int v = 8; v < 14; ++v) {
      EXPECT_EQ(strip.vertices[v], atPen) << "vertex " << v;
    }
    // The zero advance leaves 'B' at pen 30, as if the middle character were absent.
    EXPECT_EQ(strip.vertices[16], expectedQuad(font, font.glyphs['B'], 30.0, 50.0)[0]);
  }
}

TEST(TextStrip, EmptyTextHasNothingToDraw) {
  EXPECT_EQ(buildStrip(makeFont(), "", 0.0f, 0.0f).count, 0);
}

TEST(TextStrip, VirtualScreenMapsOntoTheViewport) {
  struct Case {
    const char* name;
    float cornerX, cornerY;  // the glyph's top-left corner, virtual units
    float scale;             // applied by the projection matrix
    float ndcX, ndcY;
  };
  const Case cases[] = {
      {"top-left", 0.0f, 0.0f, 1.0f, -1.0f, 1.0f},
      {"centre", 320.0f, 240.0f, 1.0f, 0.0f, 0.0f},
      {"centre at scale 2", 320.0f, 240.0f, 2.0f, 0.0f, 0.0f},
      {"top-right at scale 2", 480.0f, 120.0f, 2.0f, 1.0f, 1.0f},
  };
  BitmapFont font{};
  font.base = 26.0f;
  font.glyphs['A'].width = 8.0f;
  font.glyphs['A'].height = 8.0f;
  for (const Case& c : cases) {
    // Adding base cancels the strip's subtraction of base, so the glyph's top-left lands on the
    // case's corner.
    const Strip strip = buildStrip(font, "A", c.cornerX, c.cornerY + font.base);
    const Vertex& corner = strip.vertices[0];
    EXPECT_NEAR(corner.x * c.scale, c.ndcX, 1e-6) << c.name;
    EXPECT_NEAR(corner.y * c.scale, c.ndcY, 1e-6) << c.name;
  }
  const Strip origin = buildStrip(font, "A", 0.0f, font.base);
  // At the origin the mapping is exact: 0 times either factor, taken from -1 and 1, leaves -1 and
  // 1 with no rounding.
  EXPECT_EQ(origin.vertices[0].x, -1.0f);
  EXPECT_EQ(origin.vertices[0].y, 1.0f);
}

// drawText on a real context. The font is one 8 x 8 texture of a single
// colour; glyph 'A' covers virtual (100, 100) to (140, 140), that is pixels
// 160 to 224 on both axes of the 1024 x 768 window.
class DrawText : public testing::Test {
 protected:
  static constexpr uint8_t kTexel[4] = {64, 128, 32, 255};
  static constexpr uint8_t kBackground = 51;  // 0.2 of 255

  void SetUp() override {
    openTestGlContext();
    // The texture is made only on the first SetUp and later tests reuse its id, so the id stays
    // valid only while the test context keeps its objects.
    static GLuint texture = makeSolidTexture({kTexel[0], kTexel[1], kTexel[2], kTexel[3]});
    font_ = BitmapFont{};
    font_.textureId = texture;
    // With base 10, a baseline of 110 puts 'A''s top at 100.
    font_.base = 10.0f;
    font_.glyphs['A'] = {0.0f, 0.0f, 1.0f, 1.0f, 40.0f, 40.0f, 0.0f, 0.0f, 40.0f};
    font_.glyphs['B'] = {0.0f, 0.0f, 1.0f, 1.0f, 10.0f, 10.0f, 0.0f, 0.0f, 10.0f};

    glViewport(0, 0, 1024, 768);
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_TEXTURE_2D}) {
      glDisable(cap);
    }
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drains errors left by setup so that the later no-error check sees only what drawText raised.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  static void expectColor(int x, int y, int r, int g, int b) {
    const auto pixel = readPixel(x, y);
    EXPECT_NEAR(pixel[0], r, 1) << "at " << x << ", " << y;
    EXPECT_NEAR(pixel[1], g, 1) << "at " << x << ", " << y;
    EXPECT_NEAR(pixel[2], b, 1) << "at " << x << ", " << y;
  }
  static void expectBackground(int x, int y) {
    expectColor(x, y, kBackground, kBackground, kBackground);
  }
  static void expectTexelAdded(int x, int y) {
    // Background plus texel gives 51 + 64 = 115, 51 + 128 = 179 and 51 + 32 = 83, so the text is
    // expected to add over what is there. The tolerance of 1 allows for rounding.
    expectColor(x, y, kBackground + kTexel[0], kBackground + kTexel[1], kBackground + kTexel[2]);
  }

  // Puts every piece of state drawText touches somewhere else, so that what
  // it leaves behind is its own doing.
  void disturbState() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(0.25f, 0.5f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glScalef(0.5f, 0.25f, 1.0f);
    // The matrices and stack depths are recorded after the pushes and transforms, so drawText must
    // restore exactly these and balance any push of its own.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_);
    glGetFloatv(GL_PROJECTION_MATRIX, projection_);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth_);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth_);

    glEnable(GL_CULL_FACE);  // the glyph quads wind clockwise: culled unless switched off
    glDisable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 0.0f, 0.0f, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }

  void expectStateLeftBehind() {
    GLint value = 0;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_TRUE(std::equal(matrix, matrix + 16, modelview_));
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    EXPECT_TRUE(std::equal(matrix, matrix + 16, projection_));
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &value);
    EXPECT_EQ(value, modelviewDepth_);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &value);
    EXPECT_EQ(value, projectionDepth_);

    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &value);
    EXPECT_EQ(value, GL_DONT_CARE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), font_.textureId);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(std::vector<GLfloat>(color, color + 4), std::vector<GLfloat>(4, 1.0f));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Pops what disturbState pushed, projection first and ending in modelview mode, so the next
    // test starts from the stack it had.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }

  BitmapFont font_;
  GLfloat modelview_[16];
  GLfloat projection_[16];
  GLint modelviewDepth_ = 0;
  GLint projectionDepth_ = 0;
};

TEST_F(DrawText, AddsTheTexelWhereTheGlyphLies) {
  font_.drawText("A", 100.0f, 110.0f, 1.0f);
  // Pixel 192 is the middle of 160 to 224, 162 and 222 lie just inside its edges, and 150 and 234
  // lie just outside.
  expectTexelAdded(192, 192);
  expectTexelAdded(162, 162);
  expectTexelAdded(222, 222);
  expectBackground(192, 150);
  expectBackground(150, 192);
  expectBackground(234, 192);
  expectBackground(192, 234);
}

TEST_F(DrawText, LaysCharactersSideBySide) {
  font_.drawText("AB", 100.0f, 110.0f, 1.0f);
  expectTexelAdded(192, 192);
  expectTexelAdded(232, 166);  // 'B' from virtual 140 to 150 across, 100 to 110 down
  // 'B' spans pixels 224 to 240 across and 160 to 176 down, so (232, 190) lies below it and (246,
  // 166) lies beyond it.
  expectBackground(232, 190);
  expectBackground(246, 166);
}

TEST_F(DrawText, ScalesAboutTheScreenCentre) {
  // Doubling about the centre maps x 0.46875 to 0.5 onto 0.9375 to 1 and y 0.5 to 0.4583 onto 1 to
  // 0.9167. That is pixels 992 to 1023 across and 0 to 32 down.
  font_.drawText("B", 470.0f, 130.0f, 2.0f);  // virtual (470, 120) to (480, 130)
  expectTexelAdded(1015, 8);
  expectBackground(760, 200);  // where it would lie at scale 1
}

TEST_F(DrawText, SetsAndLeavesTheStateTheSceneRelies) {
  disturbState();
  font_.drawText("A", 100.0f, 110.0f, 1.0f);
  expectStateLeftBehind();
  // The glyph still lands although disturbState enabled culling and another blend, so drawText
  // must set these itself.
  expectTexelAdded(192, 192);
}

TEST_F(DrawText, EmptyTextDrawsNothingButStillLeavesTheState) {
  disturbState();
  font_.drawText("", 100.0f, 110.0f, 1.0f);
  expectStateLeftBehind();  // includes no GL error: no draw of -4 vertices
  for (const int x : {0, 192, 512, 1023}) {
    expectBackground(x, 192);
  }
}

TEST_F(DrawText, DepthTestHidesTextBehindWhatTheSceneDrew) {
  glEnable(GL_DEPTH_TEST);
  // LEQUAL matters because the text lies at z 1, the cleared depth. It passes against the clear
  // and fails only where the rectangle wrote a nearer depth.
  glDepthFunc(GL_LEQUAL);
  glColor3ub(102, 0, 0);
  glRectf(-1.0f, 1.0f - 200.0f / 384.0f, 1.0f, 1.0f - 180.0f / 384.0f);  // rows 180 to 199, z 0

  font_.drawText("A", 100.0f, 110.0f, 1.0f);
  // Row 190 keeps the rectangle's colour with no texel added, while rows 170 and 210, inside the
  // glyph but off the rectangle, get the texel.
  expectColor(192, 190, 102, 0, 0);
  expectTexelAdded(192, 170);
  expectTexelAdded(192, 210);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
