#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/win32/scale.h"

namespace {

struct Rounding {
  uint8_t a, b, c, d, expected;
};

// Each output byte is (a + b + c + d + 2) / 4 of the same byte of a 2 x 2 block.
TEST(Shrink, AveragesTwoByTwoWithRounding) {
  const Rounding cases[] = {
      {0, 0, 0, 0, 0},     {0, 0, 0, 1, 0},         {0, 0, 1, 1, 1},
      {0, 1, 1, 1, 1},     {1, 1, 1, 1, 1},         {0, 0, 0, 2, 1},
      {1, 2, 3, 4, 3},     {3, 3, 3, 4, 3},         {255, 0, 0, 0, 64},
      {255, 255, 0, 0, 128}, {255, 255, 255, 254, 255}, {255, 255, 255, 255, 255},
  };
  for (const Rounding& r : cases) {
    // A 4 x 4 source shrunk to 2 x 2: output (0, 0) reads rows and columns 0 and 1.
    std::vector<uint8_t> src(4 * 4 * 4, 99);
    const uint8_t block[4] = {r.a, r.b, r.c, r.d};
    const int at[4] = {0, 1, 4, 5};
    for (int p = 0; p < 4; ++p)
      for (int k = 0; k < 4; ++k) src[at[p] * 4 + k] = block[p];
    std::vector<uint8_t> dst(2 * 2 * 4, 0);
    shrink(src.data(), 4, 2, dst.data(), 2, 0, 0);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(dst[k], r.expected) << int(r.a) << " " << int(r.b) << " " << int(r.c) << " "
                                    << int(r.d) << ", byte " << k;
  }
}

// Blue, green, red and alpha are averaged separately.
TEST(Shrink, AveragesEachByteOnItsOwn) {
  const uint8_t block[4][4] = {{0, 255, 1, 10}, {0, 255, 1, 20}, {0, 255, 2, 30}, {1, 255, 2, 40}};
  std::vector<uint8_t> src(4 * 4 * 4, 0);
  const int at[4] = {0, 1, 4, 5};
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 4; ++k) src[at[p] * 4 + k] = block[p][k];
  std::vector<uint8_t> dst(2 * 2 * 4, 0);
  shrink(src.data(), 4, 2, dst.data(), 2, 0, 0);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], 255);
  EXPECT_EQ(dst[2], 2);
  EXPECT_EQ(dst[3], 25);
}

// Row and column i of the output sample source row and column i * src / side.
TEST(Shrink, SamplesAtIntegerScaledPositions) {
  // 5 x 5 source, value of every byte = 10 * row + column; shrunk to 3 x 3 the samples
  // start at 0, 1 and 3, and each block averages to its top-left value + 5.5 -> + 6.
  std::vector<uint8_t> src(5 * 5 * 4);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 5; ++col)
      for (int k = 0; k < 4; ++k) src[(row * 5 + col) * 4 + k] = uint8_t(10 * row + col);
  std::vector<uint8_t> dst(3 * 3 * 4);
  shrink(src.data(), 5, 3, dst.data(), 3, 0, 0);
  const int expected[3][3] = {{6, 7, 9}, {16, 17, 19}, {36, 37, 39}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(dst[(i * 3 + j) * 4 + k], expected[i][j]) << i << j;
}

// The image lands at (left, top) of a wider bitmap and nothing around it is touched.
TEST(Shrink, WritesOnlyTheImageRectangle) {
  const int src = 8, side = 5, width = 9, height = 7, left = 3, top = 1;
  std::vector<uint8_t> pixels(src * src * 4, 200);
  std::vector<uint8_t> dst(width * height * 4, 0xAB);
  shrink(pixels.data(), src, side, dst.data(), width, left, top);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + side && y >= top && y < top + side;
      EXPECT_EQ(dst[(y * width + x) * 4], inside ? 200 : 0xAB) << x << "," << y;
    }
}

// Averaging with the same rounding on colour and alpha cannot lift colour above alpha.
TEST(Shrink, KeepsPremultipliedColourAtOrBelowAlpha) {
  const int src = 16, side = 9;
  std::vector<uint8_t> pixels(src * src * 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    seed = seed * 1103515245u + 12345u;
    const uint8_t alpha = uint8_t(seed >> 24);
    pixels[i + 3] = alpha;
    for (int k = 0; k < 3; ++k) pixels[i + k] = uint8_t(alpha ? (seed >> (8 * k)) % (alpha + 1) : 0);
  }
  std::vector<uint8_t> dst(side * side * 4);
  shrink(pixels.data(), src, side, dst.data(), side, 0, 0);
  for (size_t i = 0; i < dst.size(); i += 4)
    for (int k = 0; k < 3; ++k) EXPECT_LE(dst[i + k], dst[i + 3]) << i / 4;
}

}  // namespace

// The vector form against the byte formula, on random images at the sides the desktop
// uses (a frame twice the image, and one capped at 840), at odd sides that leave a
// remainder of columns, and wider than the column table.
TEST(Shrink, MatchesTheByteFormulaAtEverySide) {
  struct Sides {
    int src, side;
  };
  const Sides cases[] = {{288, 144}, {528, 264}, {840, 480}, {958, 479}, {840, 421},
                         {5, 3},     {7, 4},     {9, 5},     {13, 7},   {10, 5},
                         {14, 7},    {2, 1},     {2100, 2049}};
  uint32_t seed = 777;
  for (const Sides& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + " to " + std::to_string(c.side));
    std::vector<uint8_t> pixels(size_t(c.src) * c.src * 4);
    for (uint8_t& b : pixels) {
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 23);
    }
    const int width = c.side + 3, left = 2, top = 1;
    std::vector<uint8_t> dst(size_t(width) * (c.side + 2) * 4, 0);
    shrink(pixels.data(), c.src, c.side, dst.data(), width, left, top);
    int wrong = 0;
    for (int i = 0; i < c.side; ++i)
      for (int j = 0; j < c.side; ++j) {
        const size_t sy = size_t(i) * c.src / c.side, sx = size_t(j) * c.src / c.side;
        for (int k = 0; k < 4; ++k) {
          auto at = [&](size_t y, size_t x) { return pixels[(y * c.src + x) * 4 + k]; };
          const int expected = (at(sy, sx) + at(sy, sx + 1) + at(sy + 1, sx) + at(sy + 1, sx + 1) + 2) / 4;
          wrong += dst[((size_t(top) + i) * width + left + j) * 4 + k] != expected;
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}
