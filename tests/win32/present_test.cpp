// What a frame pushes to the system: the whole bitmap at first, then only the rectangle
// that changed, and nothing for a frame the same as the one on screen.
#include <gtest/gtest.h>

#include <vector>

#include "native/tovi.h"
#include "shell_fixture.h"

namespace {

struct Push {
  RECT dirty;
  POINT at;
  SIZE extent;
  HDC source;
  POINT from;
  BLENDFUNCTION blend;
  DWORD flags;
};
std::vector<Push> pushes;
bool failPushes = false;

BOOL WINAPI recordPush(HWND window, const UPDATELAYEREDWINDOWINFO* info) {
  pushes.push_back({*info->prcDirty, *info->pptDst, *info->psize, info->hdcSrc, *info->pptSrc,
                    *info->pblend, info->dwFlags});
  if (failPushes) return FALSE;
  return UpdateLayeredWindowIndirect(window, info);
}

struct PresentTest : ShellTest {
  // A pet of Size 96: an image of 144 from a 288 frame, in a 300 x 224 window with the
  // image's top-left at (78, 40).
  static constexpr int32_t size = 96, side = 144, src = 288, left = 78, top = 40;
  std::vector<uint8_t> frame = std::vector<uint8_t>(src * src * 4, 0);

  void SetUp() override {
    ShellTest::SetUp();
    pushes.clear();
    failPushes = false;
    presentWindow = &recordPush;
  }
  void TearDown() override {
    presentWindow = &UpdateLayeredWindowIndirect;
    ShellTest::TearDown();
  }
  void showFrame(int32_t x = 400, int32_t y = 300, const char* text = "") {
    toviShow(0, x, y, size, side, src, 0, frame.data(), text, 0);
  }
  // Paints frame pixels [col0, col1) x [row0, row1) opaque grey.
  void paintBlock(int32_t col0, int32_t row0, int32_t col1, int32_t row1) {
    for (int32_t row = row0; row < row1; ++row)
      for (int32_t col = col0; col < col1; ++col)
        for (int k = 0; k < 4; ++k) frame[(size_t(row) * src + col) * 4 + k] = k == 3 ? 255 : 120;
  }
  static bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

TEST_F(PresentTest, PushesOnlyWhatChangedAndNothingForTheSameFrame) {
  const RECT whole{0, 0, 300, 224};
  paintBlock(100, 100, 140, 120);
  showFrame();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_TRUE(same(pushes[0].dirty, whole));
  EXPECT_EQ(pushes[0].extent.cx, 300);
  EXPECT_EQ(pushes[0].extent.cy, 224);

  showFrame();
  EXPECT_EQ(pushes.size(), 1u) << "the same frame again pushes nothing";

  // Frame columns 100..139 and rows 100..119 are image pixels 50..69 and 50..59; a block
  // moved down by 40 frame rows changes image rows 50..79.
  std::fill(frame.begin(), frame.end(), 0);
  paintBlock(100, 140, 140, 160);
  showFrame();
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_TRUE(same(pushes[1].dirty, (RECT{left + 50, top + 50, left + 70, top + 80})));

  // The window moved: the whole bitmap goes again, even with the same pixels.
  showFrame(410, 300);
  ASSERT_EQ(pushes.size(), 3u);
  EXPECT_TRUE(same(pushes[2].dirty, whole));
  EXPECT_EQ(pushes[2].at.x, 410 - (300 - size) / 2);
  showFrame(410, 290);
  ASSERT_EQ(pushes.size(), 4u);
  EXPECT_TRUE(same(pushes[3].dirty, whole));
  EXPECT_EQ(pushes[3].at.y, 290 - (224 - size) / 2);

  // Every push is the bitmap from its corner, blended by its own per-pixel alpha.
  for (const Push& p : pushes) {
    EXPECT_EQ(p.source, petWindows[0].memDC);
    EXPECT_EQ(p.from.x | p.from.y, 0);
    EXPECT_EQ(p.blend.BlendOp, AC_SRC_OVER);
    EXPECT_EQ(p.blend.BlendFlags, 0);
    EXPECT_EQ(p.blend.SourceConstantAlpha, 255);
    EXPECT_EQ(p.blend.AlphaFormat, AC_SRC_ALPHA);
    EXPECT_EQ(p.flags, DWORD(ULW_ALPHA));
  }
}

// A pet of Size 320 fills its 480 x 480 window: a change in the first and the last
// column of some rows is pushed as those rows, from edge to edge.
TEST_F(PresentTest, AChangeAtBothSidesIsPushedFromEdgeToEdge) {
  const int32_t big = 320, image = 480, source = 960;
  std::vector<uint8_t> pixels(size_t(source) * source * 4, 0);
  toviShow(0, 400, 200, big, image, source, 0, pixels.data(), "", 0);
  for (int32_t row = 100; row < 120; ++row)
    for (int32_t col : {0, 1, source - 2, source - 1})
      for (int k = 0; k < 4; ++k) pixels[(size_t(row) * source + col) * 4 + k] = 200;
  toviShow(0, 400, 200, big, image, source, 0, pixels.data(), "", 0);
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_TRUE(same(pushes[1].dirty, (RECT{0, 50, image, 60})));
}

// After a push the system refused, what the window shows is unknown: the next frame
// pushes everything, and a repeat after that nothing.
TEST_F(PresentTest, AFailedPushIsFollowedByAWholeOne) {
  showFrame();
  paintBlock(0, 0, 10, 10);
  failPushes = true;
  showFrame();
  failPushes = false;
  showFrame();
  ASSERT_EQ(pushes.size(), 3u);
  EXPECT_TRUE(same(pushes[2].dirty, (RECT{0, 0, 300, 224})));
  showFrame();
  EXPECT_EQ(pushes.size(), 3u);
}

// A bubble is cleared away by the next frame without one, and the push covers it.
TEST_F(PresentTest, ABubbleGoneIsClearedAndPushed) {
  paintBlock(0, 0, src, src);
  showFrame(400, 300, "你好");
  ASSERT_GT(visiblePixels(0), int64_t{side} * side);
  showFrame();
  EXPECT_EQ(visiblePixels(0), int64_t{side} * side);
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_LE(pushes[1].dirty.top, 16);
  EXPECT_GE(pushes[1].dirty.bottom, 16 + 33);
  // A transparent frame then leaves nothing at all.
  std::fill(frame.begin(), frame.end(), 0);
  showFrame();
  EXPECT_EQ(visiblePixels(0), 0);
}

// Rows of every length up to a few vectors, differing in any one pixel or not at all.
TEST(SameRow, ComparesEveryPixel) {
  for (int32_t n = 0; n <= 13; ++n) {
    std::vector<uint32_t> a(size_t(n), 0x80402010u), b = a;
    EXPECT_TRUE(sameRow(a.data(), b.data(), n)) << n;
    for (int32_t at = 0; at < n; ++at) {
      b[at] ^= 0x01000000u;  // the alpha byte alone
      EXPECT_FALSE(sameRow(a.data(), b.data(), n)) << n << " " << at;
      b[at] = a[at];
    }
  }
}

}  // namespace
