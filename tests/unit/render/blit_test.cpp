// blit: which cell lands where, at rest, turned, mirrored and stretched.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "native/tovi.h"
#include "scene.h"

namespace {

// A 256-pixel sheet whose pixel at (x, y) reads blue x, green y, red 7, alpha 255.
std::vector<uint8_t> codedSheet() {
  std::vector<uint8_t> sheet(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = sheet.data() + (y * 256 + x) * 4;
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 7, p[3] = 255;
    }
  return sheet;
}

struct Place {
  int x, y;
};

struct BlitTest : ::testing::Test {
  std::vector<uint8_t> sheet = codedSheet();
  Image image{448, 0};

  BlitTest() { fresh(); }
  // A frame whose every pixel carries the untouched mark.
  void fresh() {
    image = Image(448, 0);
    for (size_t i = 0; i < image.bytes.size(); i += 4) image.bytes[i + 3] = 9;
  }
  void draw(int32_t cell, float a, float b, float c, float d, int32_t span = 224) {
    blit(sheet.data(), 256, cell, image.bytes.data(), image.size, span, 224, 224, a, b, c, d);
  }
  // The sheet position shown at frame pixel (col, row), or nothing when untouched.
  std::optional<Place> shown(int32_t col, int32_t row) {
    auto p = image.pixel(col, row);
    if (p[3] == 9) return std::nullopt;
    EXPECT_EQ(p[2], 7);
    return Place{p[0], p[1]};
  }
};

TEST_F(BlitTest, CellThreeAtRestShowsTheBottomRightQuarter) {
  draw(3, 1, 0, 0, 1);
  // Centred on (224, 224), 224 pixels across: frame columns 111 to 335 show sheet
  // columns 128 to 255, 1.75 frame pixels each. Column 111 sits at sheet position
  // -0.57, which truncates to the first column.
  std::vector<int> widths(256, 0);
  int previous = -1;
  for (int32_t col = 0; col < 448; ++col) {
    auto p = shown(col, 224);
    if (col < 111 || col > 335) {
      EXPECT_FALSE(p) << col;
      continue;
    }
    ASSERT_TRUE(p) << col;
    EXPECT_GE(p->x, 128);
    EXPECT_GE(p->x, previous);
    previous = p->x;
    ++widths[p->x];
    EXPECT_EQ(p->y, 192);
  }
  for (int x = 128; x < 256; ++x) {
    EXPECT_GE(widths[x], 1) << x;
    EXPECT_LE(widths[x], 3) << x;
  }
  EXPECT_EQ(shown(111, 224)->x, 128);
  EXPECT_EQ(shown(335, 224)->x, 255);
  EXPECT_EQ(shown(224, 224)->x, 192);
  // Rows behave the same way.
  EXPECT_FALSE(shown(224, 110));
  EXPECT_EQ(shown(224, 111)->y, 128);
  EXPECT_EQ(shown(224, 335)->y, 255);
  EXPECT_FALSE(shown(224, 336));
}

TEST_F(BlitTest, EachCellComesFromItsQuarter) {
  struct Case {
    int32_t cell;
    int x, y;  // sheet pixel at the centre of the cell
  };
  for (Case c : {Case{0, 64, 64}, Case{1, 192, 64}, Case{2, 64, 192}, Case{3, 192, 192}}) {
    SCOPED_TRACE(c.cell);
    fresh();
    draw(c.cell, 1, 0, 0, 1);
    auto centre = shown(224, 224);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->x, c.x);
    EXPECT_EQ(centre->y, c.y);
    EXPECT_EQ(shown(111, 111)->x, c.x - 64);
    EXPECT_EQ(shown(335, 335)->y, c.y + 63);
  }
}

TEST_F(BlitTest, QuarterTurnPutsTheTopOfThePictureOnTheRight) {
  // theta = pi/2: a = cos, b = sin, c = -sin, d = cos.
  draw(0, 0, 1, -1, 0);
  auto right = shown(324, 224), left = shown(124, 224), above = shown(224, 124);
  ASSERT_TRUE(right && left && above);
  EXPECT_LT(right->y, 16);  // the picture's top row
  EXPECT_EQ(right->x, 64);
  EXPECT_GT(left->y, 112);  // its bottom row
  EXPECT_LT(above->x, 16);  // its left column
}

TEST_F(BlitTest, NegativeWidthMirrors) {
  draw(0, -1, 0, 0, 1);
  EXPECT_GT(shown(124, 224)->x, 112);  // left of centre shows the cell's right side
  EXPECT_LT(shown(324, 224)->x, 16);
  EXPECT_LT(shown(224, 124)->y, 32);   // rows are not flipped
}

TEST_F(BlitTest, HeightFactorStretchesRows) {
  draw(0, 1, 0, 0, 0.5f);  // height factor 2
  int rows = 0;
  for (int32_t row = 0; row < 448; ++row) rows += shown(224, row).has_value();
  EXPECT_GE(rows, 447);
  int cols = 0;
  for (int32_t col = 0; col < 448; ++col) cols += shown(col, 224).has_value();
  EXPECT_EQ(cols, 225);
}

TEST_F(BlitTest, NothingOutsideTheCellChangesAndZeroSizeDrawsNothing) {
  draw(2, 1, 0, 0, 1, 100);
  int touched = 0;
  for (int32_t row = 0; row < 448; ++row)
    for (int32_t col = 0; col < 448; ++col) {
      auto p = shown(col, row);
      if (!p) continue;
      ++touched;
      ASSERT_LT(p->x, 128);
      ASSERT_GE(p->y, 128);
    }
  // Offsets -50 to 49 land in (-1, 128) of the cell: 100 x 100 pixels.
  EXPECT_EQ(touched, 100 * 100);

  Image sentinel(4, 0x5C);
  for (int32_t size : {0, -1})
    blit(sheet.data(), 256, 0, sentinel.bytes.data(), size, 224, 0, 0, 1, 0, 0, 1);
  for (uint8_t b : sentinel.bytes) EXPECT_EQ(b, 0x5C);
}

// blit one pixel at a time, each formula as written: what the 4-wide rows must match.
void plainBlit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels,
               int32_t size, int32_t span, int32_t cx, int32_t cy, float a, float b, float c,
               float d) {
  const int32_t half = sheetWidth / 2;
  for (int32_t row = 0; row < size; ++row)
    for (int32_t col = 0; col < size; ++col) {
      const float dx = static_cast<float>(col) - static_cast<float>(cx);
      const float dy = static_cast<float>(row) - static_cast<float>(cy);
      const float u = ((a * dx + b * dy) / static_cast<float>(span) + 0.5f) * static_cast<float>(half);
      const float v = ((c * dx + d * dy) / static_cast<float>(span) + 0.5f) * static_cast<float>(half);
      if (!(u > -1.0f && u < static_cast<float>(half) && v > -1.0f && v < static_cast<float>(half)))
        continue;
      const int32_t su = static_cast<int32_t>(u) + (cell % 2) * half;
      const int32_t sv = static_cast<int32_t>(v) + (cell / 2) * half;
      for (int k = 0; k < 4; ++k)
        pixels[(static_cast<size_t>(row) * size + col) * 4 + k] =
            sheet[(static_cast<size_t>(sv) * sheetWidth + su) * 4 + k];
    }
}

TEST_F(BlitTest, MatchesThePlainFormulaByteForByte) {
  // Sides that leave 0 to 3 pixels past the last group of four, turns, mirrors,
  // stretches, centres off the frame and transforms too steep to stay finite.
  struct Case {
    int32_t size, span, cx, cy, cell;
    float a, b, c, d;
  };
  const Case cases[] = {
      {448, 224, 224, 224, 3, 1, 0, 0, 1},          {449, 300, 200, 260, 0, 0.96f, 0.28f, -0.28f, 0.96f},
      {450, 97, 10, 430, 1, -1.3f, 0.1f, 0.4f, 0.7f}, {451, 1000, -300, 800, 2, 0.5f, -0.9f, 0.9f, 0.5f},
      {1, 1, 0, 0, 0, 1, 0, 0, 1},                  {3, 2, 1, 1, 3, 1, 0.5f, 0, 1},
      {257, 171, 128, 128, 1, 3e38f, 3e38f, -3e38f, 1e-30f},
      {130, 64, 65, 65, 2, 0, 40.0f, -0.001f, 0},
      // Mirrored, the cell's first column at sheet position -0.57 on the last pixel of a
      // row, past the last group of four.
      {449, 224, 335, 224, 0, -1, 0, 0, 1},
      // Centres at the ends of the 32-bit range, far enough that the offsets overflow an
      // integer; tiny coefficients still bring the cell onto the frame.
      {66, 32, INT32_MAX, INT32_MIN, 3, 1, 0, 0, 1},
      {67, 32, INT32_MIN, INT32_MAX, 0, 1e-10f, 1e-10f, -1e-10f, 1e-10f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    Image fast(k.size, 9), plain(k.size, 9);
    blit(sheet.data(), 256, k.cell, fast.bytes.data(), k.size, k.span, k.cx, k.cy, k.a, k.b, k.c, k.d);
    plainBlit(sheet.data(), 256, k.cell, plain.bytes.data(), k.size, k.span, k.cx, k.cy, k.a, k.b, k.c,
              k.d);
    ASSERT_EQ(fast.bytes, plain.bytes);
  }
  // The far centre with tiny coefficients covers every pixel.
  Image far(67, 9);
  blit(sheet.data(), 256, 0, far.bytes.data(), 67, 32, INT32_MIN, INT32_MAX, 1e-10f, 1e-10f, -1e-10f, 1e-10f);
  for (int32_t row = 0; row < 67; ++row)
    for (int32_t col = 0; col < 67; ++col) ASSERT_EQ(far.pixel(col, row)[2], 7);
}

}  // namespace
