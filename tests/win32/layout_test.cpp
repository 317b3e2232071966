#include <gtest/gtest.h>

#include <vector>

#include "native/win32/layout.h"

namespace {

constexpr Rect32 screen{0, 0, 1280, 800};

struct FrameCase {
  int32_t x, y, size;
  Rect32 area;
  WindowFrame expected;
};

TEST(WindowFrame, FitsTheBubbleAroundThePetSquare) {
  const FrameCase cases[] = {
      // Size 96: a 144 image in a 300 x 224 window; the square sits in its middle.
      {0, 0, 96, screen, {300, 224, -102, -64}},
      // Size 320: a 480 image in a 480 x 480 window.
      {500, 300, 320, screen, {480, 480, 420, 220}},
      // Size 176: a 264 image; the window is 300 wide and 176 + 128 tall.
      {1000, 700, 176, screen, {300, 304, 938, 636}},
      // An odd Size (a roster file may hold one): the halves round down.
      {0, 0, 97, screen, {300, 225, -101, -64}},
      // A work area that does not start at the screen's corner moves the window with it.
      {100, 200, 96, {10, 20, 1290, 820}, {300, 224, 8, 156}},
  };
  for (const FrameCase& c : cases) {
    const WindowFrame f = windowFrame(c.x, c.y, c.size, c.size * 3 / 2, c.area);
    EXPECT_EQ(f.width, c.expected.width) << c.size;
    EXPECT_EQ(f.height, c.expected.height) << c.size;
    EXPECT_EQ(f.left, c.expected.left) << c.size;
    EXPECT_EQ(f.top, c.expected.top) << c.size;
  }
}

struct BubbleCase {
  const char* name;
  int32_t textWidth;
  WindowFrame frame;
  bool below;
  Rect32 area;
  int32_t left, top, width;
};

TEST(BubbleBox, WidthPositionAndClamping) {
  const WindowFrame middle{300, 224, 500, 300};
  const BubbleCase cases[] = {
      {"empty text: 26 wide, centred", 0, middle, false, screen, 137, 16, 26},
      {"text plus 13 on each side", 100, middle, false, screen, 87, 16, 126},
      {"at most 8 narrower than the window", 500, middle, false, screen, 4, 16, 292},
      {"below the pet", 100, middle, true, screen, 87, 174, 126},
      // The window hangs 102 pixels off the left edge: the bubble starts 3 inside it.
      {"left edge", 200, {300, 224, -102, 0}, false, screen, 105, 16, 226},
      // Work area starting at x = 40: 3 pixels inside that edge.
      {"left edge of a shifted area", 200, {300, 224, -62, 0}, false, {40, 0, 1320, 800}, 105,
       16, 226},
      // Right edge: ends at 1277, which lies outside the window, so left is negative...
      {"right edge", 200, {300, 224, 1082, 0}, false, screen, -31, 16, 226},
      // ...and when both edges press, the right one wins.
      {"both edges", 200, {300, 224, -50, 0}, false, {0, 0, 200, 800}, 21, 16, 226},
      {"starts exactly 3 inside, untouched", 200, {300, 224, 3 - 37, 0}, false, screen, 37, 16,
       226},
      {"would start 2 inside", 200, {300, 224, 2 - 37, 0}, false, screen, 38, 16, 226},
      {"ends exactly 3 inside, untouched", 200, {300, 224, 1277 - 263, 0}, false, screen, 37,
       16, 226},
      {"would end 2 inside", 200, {300, 224, 1278 - 263, 0}, false, screen, 36, 16, 226},
  };
  for (const BubbleCase& c : cases) {
    const BubbleBox b = bubbleBox(c.textWidth, c.frame, c.below, c.area);
    EXPECT_EQ(b.left, c.left) << c.name;
    EXPECT_EQ(b.top, c.top) << c.name;
    EXPECT_EQ(b.width, c.width) << c.name;
    EXPECT_EQ(b.bottom(), c.top + 33) << c.name;
  }
}

// The opacity pass covers the box grown by one pixel and spares black pixels.
TEST(OpaqueBubble, MakesColouredPixelsOfTheGrownBoxOpaque) {
  const int32_t width = 12, height = 40;
  std::vector<uint8_t> bits(width * height * 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &bits[(y * width + x) * 4];
      const bool black = (x + y) % 5 == 0;
      p[(x + y) % 3] = black ? 0 : 9;  // one colour byte set, blue, green or red
      p[3] = 7;
    }
  const BubbleBox box{3, 2, 4};  // rows 1 to 35, columns 2 to 7 after growing
  opaqueBubble(bits.data(), width, height, box);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const bool inside = x >= 2 && x <= 7 && y >= 1 && y <= 35;
      const bool black = (x + y) % 5 == 0;
      EXPECT_EQ(bits[(y * width + x) * 4 + 3], inside && !black ? 255 : 7) << x << "," << y;
    }
}

// A bubble reaching past the bitmap's sides is cut there.
TEST(OpaqueBubble, SkipsColumnsOutsideTheBitmap) {
  const int32_t width = 10, height = 40;
  for (const BubbleBox box : {BubbleBox{-5, 1, 8}, BubbleBox{6, 1, 20}}) {
    std::vector<uint8_t> bits(width * height * 4, 1);
    opaqueBubble(bits.data(), width, height, box);
    const int32_t first = std::max(box.left - 1, 0), last = std::min(box.left + box.width, width - 1);
    for (int32_t x = 0; x < width; ++x)
      EXPECT_EQ(bits[(20 * width + x) * 4 + 3], x >= first && x <= last ? 255 : 1) << x;
  }
}

}  // namespace
