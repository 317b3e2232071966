#include <cstring>
#include <vector>

#include "native/tovi.h"
#include "native/win32/layout.h"
#include "shell_fixture.h"

namespace {

struct SizeCase {
  int32_t size, image, width, height;
};

TEST_F(ShellTest, WindowAndBitmapFollowThePetSize) {
  // The last step keeps the width of 300 and only lowers the window.
  const SizeCase cases[] = {
      {96, 144, 300, 224}, {320, 480, 480, 480}, {176, 264, 300, 304}, {96, 144, 300, 224}};
  for (const SizeCase& c : cases) {
    show(0, 400, 300, c.size);
    const petWindow& e = petWindows[0];
    ASSERT_NE(e.window, nullptr);
    EXPECT_EQ(e.width, c.width) << c.size;
    EXPECT_EQ(e.height, c.height) << c.size;
    BITMAP info{};
    ASSERT_NE(GetObjectW(e.bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    EXPECT_EQ(info.bmBitsPixel, 32);
    RECT r{};
    GetWindowRect(e.window, &r);
    EXPECT_EQ(r.left, 400 - (c.width - c.size) / 2) << c.size;
    EXPECT_EQ(r.top, 300 - (c.height - c.size) / 2) << c.size;
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
  }
}

TEST_F(ShellTest, NewWindowIsANonActivatingLayeredToolWindow) {
  HWND before = GetForegroundWindow();
  show(3, 100, 100, 176);
  HWND w = petWindows[3].window;
  ASSERT_NE(w, nullptr);
  wchar_t name[64];
  GetClassNameW(w, name, 64);
  EXPECT_STREQ(name, L"TovimereLite");
  GetWindowTextW(w, name, 64);
  EXPECT_STREQ(name, L"绒绒湾 · 轻量版");
  const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  EXPECT_EQ(GetParent(w), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 3);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetForegroundWindow(), before);
  EXPECT_NE(GetActiveWindow(), w);
}

TEST_F(ShellTest, BitmapIsKeptUntilTheSizeChanges) {
  show(1, 10, 500, 176, "");
  const petWindow first = petWindows[1];
  show(1, 60, 520, 176, "你好");
  EXPECT_EQ(petWindows[1].window, first.window);
  EXPECT_EQ(petWindows[1].memDC, first.memDC);
  EXPECT_EQ(petWindows[1].bitmap, first.bitmap);
  EXPECT_EQ(petWindows[1].bits, first.bits);
  show(1, 60, 520, 320);
  EXPECT_EQ(petWindows[1].window, first.window);
  EXPECT_EQ(petWindows[1].width, 480);
  EXPECT_EQ(petWindows[1].height, 480);
  BITMAP info{};
  ASSERT_NE(GetObjectW(petWindows[1].bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 480);
  // The old bitmap was released: its handle no longer names a bitmap of the old size.
  BITMAP old{};
  EXPECT_FALSE(GetObjectW(first.bitmap, sizeof old, &old) != 0 && old.bmWidth == 300);
}

// Exactly one SetWindowPos per change of `topmost`, one for a new window, none else.
TEST_F(ShellTest, ZOrderIsSetOncePerChangeOfTopmost) {
  zCalls.clear();
  placeWindow = &recordZOrder;
  const int32_t sequence[] = {1, 1, 1, 0, 0, 1, 0};
  const size_t callsAfter[] = {1, 1, 1, 2, 2, 3, 4};
  for (size_t i = 0; i < std::size(sequence); ++i) {
    show(2, 200, 200, 144, "", sequence[i]);
    ASSERT_EQ(zCalls.size(), callsAfter[i]) << "frame " << i;
    const ZCall& last = zCalls.back();
    EXPECT_EQ(last.window, petWindows[2].window);
    EXPECT_EQ(last.flags, UINT(SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
    EXPECT_EQ(last.after, sequence[i] ? HWND_TOPMOST : HWND_NOTOPMOST);
    EXPECT_EQ((GetWindowLongPtrW(petWindows[2].window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0,
              sequence[i] != 0);
  }
  // A window shown with topmost 0 from the start still gets its one call.
  show(4, 700, 200, 144, "", 0);
  ASSERT_EQ(zCalls.size(), 5u);
  EXPECT_EQ(zCalls.back().after, HWND_NOTOPMOST);
}

// The shrunk image sits in the middle of the bitmap; around it all is transparent.
TEST_F(ShellTest, ImageIsCentredAndTheRestCleared) {
  const int32_t size = 96, side = 144, src = 288;
  auto frame = frameOf(src, 10, 20, 30, 255);
  toviShow(0, 300, 300, size, side, src, 0, frame.data(), "", 0);
  const petWindow& e = petWindows[0];
  const int32_t left = (300 - side) / 2, top = (224 - side) / 2;
  int64_t opaque = 0;
  for (int32_t y = 0; y < e.height; ++y)
    for (int32_t x = 0; x < e.width; ++x) {
      const uint8_t* p = e.bits + (int64_t{y} * e.width + x) * 4;
      const bool inside = x >= left && x < left + side && y >= top && y < top + side;
      if (inside) {
        ASSERT_EQ(p[0], 10);
        ASSERT_EQ(p[1], 20);
        ASSERT_EQ(p[2], 30);
        ASSERT_EQ(p[3], 255);
        ++opaque;
      } else {
        ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
      }
    }
  EXPECT_EQ(opaque, int64_t{side} * side);
  // The next frame starts from a cleared bitmap: a transparent frame leaves nothing.
  show(0, 300, 300, size);
  EXPECT_EQ(visiblePixels(0), 0);
}

TEST_F(ShellTest, EmptyTextDrawsNoBubble) {
  show(0, 500, 300, 96, "");
  EXPECT_EQ(visiblePixels(0), 0);
}

// A text over 255 UTF-16 units is dropped, yet its bubble is drawn, 26 pixels wide.
TEST_F(ShellTest, OverlongTextDrawsAnEmptyNarrowBubble) {
  const std::string text(256, 'x');
  show(0, 500, 300, 96, text.c_str());
  const BubbleBox box{(300 - 26) / 2, 16, 26};
  const auto [first, last] = opaqueSpan(0, box.top + 16);
  EXPECT_GE(first, box.left - 1);
  EXPECT_LE(first, box.left + 1);
  EXPECT_LE(last, box.left + box.width);
  EXPECT_GE(last, box.left + box.width - 2);
  // Nothing is drawn outside the grown box.
  for (int32_t y = 0; y < petWindows[0].height; ++y)
    for (int32_t x = 0; x < petWindows[0].width; ++x)
      if (alphaAt(0, x, y)) {
        ASSERT_TRUE(x >= box.left - 1 && x <= box.left + box.width && y >= box.top - 1 &&
                    y <= box.bottom())
            << x << "," << y;
      }
  // 255 units still fit and make a much wider bubble.
  const std::string fits(255, 'x');
  show(0, 500, 300, 96, fits.c_str());
  const int32_t wideFirst = opaqueSpan(0, box.top + 16).first;
  EXPECT_GE(wideFirst, 3);  // 292 wide, starting at 4
  EXPECT_LE(wideFirst, 5);
}

// The text is dark ink on white, centred in its bubble, and the bubble is opaque.
TEST_F(ShellTest, BubbleShowsTheTextInInkOnWhite) {
  bubbleFont = createBubbleFont();
  show(0, 500, 300, 176, "今天也要摇着尾巴见你！");
  DeleteObject(bubbleFont);
  bubbleFont = nullptr;
  const petWindow& e = petWindows[0];
  const auto [first, last] = opaqueSpan(0, 16 + 4);
  ASSERT_GE(first, 0);
  const int32_t width = last - first + 1;
  EXPECT_GT(width, 26 + 11 * 12);  // eleven glyphs of the 15-pixel font and the margins
  EXPECT_NEAR((first + last) / 2.0, e.width / 2.0, 2.0);
  int64_t ink = 0, white = 0;
  for (int32_t y = 16; y < 16 + 33; ++y)
    for (int32_t x = first; x <= last; ++x) {
      const uint8_t* p = e.bits + (int64_t{y} * e.width + x) * 4;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
      if (p[0] == 77 && p[1] == 43 && p[2] == 30) ++ink;
      if (p[0] || p[1] || p[2]) {
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(ink, 50);  // the outline and the glyphs
}

// Inside a 2-pixel outline the text keeps 13 pixels of margin on either side (give or
// take its glyphs' bearings) and sits in the middle of the bubble's height. It is drawn
// as plain text, so "&" is shown rather than taken as a prefix mark, and in ink, so no
// pixel inside the outline stays transparent.
TEST_F(ShellTest, BubbleTextIsCentredInsideItsOutline) {
  bubbleFont = createBubbleFont();
  const int32_t top = 16, bottom = 16 + 33, middle = (top + bottom) / 2;
  for (const char* text : {"你好", "Tom & Jerry", "&&&&&&&&&&"}) {
    SCOPED_TRACE(text);
    show(0, 500, 300, 176, text);
    const petWindow& e = petWindows[0];
    auto colour = [&](int32_t x, int32_t y) {
      const uint8_t* p = e.bits + (int64_t{y} * e.width + x) * 4;
      return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    };
    const uint32_t white = 0xFFFFFF, ink = 77 | 43 << 8 | 30 << 16;
    const auto [first, last] = opaqueSpan(0, middle);
    ASSERT_GE(first, 0);
    EXPECT_EQ(colour(first, middle), ink);
    EXPECT_EQ(colour(first + 1, middle), ink);
    EXPECT_EQ(colour(first + 2, middle), white);
    EXPECT_EQ(colour(last, middle), ink);
    EXPECT_EQ(colour(last - 1, middle), ink);
    EXPECT_EQ(colour(last - 2, middle), white);
    for (int32_t y = top + 1; y < bottom - 1; ++y) {
      const auto [from, to] = opaqueSpan(0, y);
      for (int32_t x = from; x <= to; ++x) ASSERT_EQ(alphaAt(0, x, y), 255) << x << "," << y;
    }
    // The text's columns, from rows clear of the rounded corners, and its rows, from
    // columns clear of them.
    int32_t left = e.width, right = -1, high = e.height, low = -1;
    for (int32_t y = top + 8; y <= bottom - 8; ++y)
      for (int32_t x = first + 4; x <= last - 4; ++x)
        if (colour(x, y) != white) left = std::min(left, x), right = std::max(right, x);
    for (int32_t y = top + 1; y <= bottom - 3; ++y)
      for (int32_t x = first + 12; x <= last - 12; ++x)
        if (colour(x, y) != white) high = std::min(high, y), low = std::max(low, y);
    ASSERT_GE(right, 0);
    EXPECT_GE(left - first, 10);
    EXPECT_LE(left - first, 17);
    EXPECT_GE(last - right, 10);
    EXPECT_LE(last - right, 17);
    EXPECT_NEAR((high + low) / 2.0, (top + bottom) / 2.0, 3.0);
  }
  DeleteObject(bubbleFont);
  bubbleFont = nullptr;
}

TEST_F(ShellTest, BubbleGoesBelowWhenAsked) {
  show(0, 500, 30, 96, "在下面", 0, 1);
  const int32_t top = 224 - 50;
  EXPECT_EQ(opaqueSpan(0, 16 + 16).first, -1);
  EXPECT_NE(opaqueSpan(0, top + 16).first, -1);
  for (int32_t y = 0; y < top - 1; ++y) EXPECT_EQ(opaqueSpan(0, y).first, -1) << y;
}

// Near an edge of the work area a long bubble stays 3 pixels inside it, and is cut at
// the window's edge where it reaches beyond.
TEST_F(ShellTest, BubbleIsClampedInsideTheWorkArea) {
  const std::string text(40, 'W');
  for (const RECT area : {RECT{0, 0, 1280, 800}, RECT{60, 30, 1280, 800}}) {
    workArea = area;
    // Left edge: the window reaches 102 pixels past it.
    show(0, 0, 300, 96, text.c_str());
    RECT r{};
    GetWindowRect(petWindows[0].window, &r);
    EXPECT_EQ(r.left, area.left - 102);
    const int32_t wantLeft = 3 + 102;
    auto [first, last] = opaqueSpan(0, 16 + 16);
    EXPECT_GE(first, wantLeft - 1);
    EXPECT_LE(first, wantLeft + 1);
    // Right edge: the bubble ends 3 pixels inside the work area's right edge.
    show(1, (area.right - area.left) - 96, 300, 96, text.c_str());
    GetWindowRect(petWindows[1].window, &r);
    const int32_t wantEnd = area.right - 3 - r.left;  // one past the last column
    std::tie(first, last) = opaqueSpan(1, 16 + 16);
    EXPECT_GE(last, wantEnd - 2);
    EXPECT_LE(last, wantEnd);
  }
  // A bubble that would start left of the window is cut at column 0.
  workArea = RECT{0, 0, 320, 800};
  const std::string wide(60, 'W');
  show(2, 320 - 96, 300, 96, wide.c_str());
  EXPECT_EQ(opaqueSpan(2, 16 + 16).first, 0);
}

// A bubble drawn again for the same text over the same pixels is copied from the last
// drawing: each frame of a sequence matches the same frame drawn anew in a fresh window,
// also when the text, the side, the pixels under the bubble, the window's place or the
// work area that the bubble is kept inside change.
TEST_F(ShellTest, RepeatedBubbleMatchesOneDrawnAnew) {
  // What lies under the bubble: nothing, an opaque image, or a half-transparent one,
  // whose pixels around the bubble's box the opacity pass makes opaque.
  enum Under { clear, opaque, half };
  struct Step {
    Under under;
    const char* text;
    int32_t below;
    int32_t x = 400;         // the pet's place; the window is 300 wide, 62 to its left
    int32_t right = 1280;    // the work area's right edge
  };
  const Step steps[] = {{clear, "你好", 0},  {clear, "你好", 0},  {opaque, "你好", 0},
                        {opaque, "你好", 0}, {opaque, "再见", 0}, {opaque, "再见", 1},
                        {opaque, "再见", 1}, {clear, "再见", 1},  {clear, "你好", 0},
                        {half, "你好", 0},   {half, "你好", 0},   {opaque, "你好", 0},
                        // The bubble kept 3 pixels inside a nearer right edge...
                        {opaque, "你好", 0, 400, 500}, {opaque, "你好", 0, 400, 500},
                        // ...and moved with its window while it is held there.
                        {opaque, "你好", 0, 360, 500}, {opaque, "你好", 0, 360, 500}};
  bubbleFont = createBubbleFont();
  const int32_t size = 176, side = 264, src = 528;
  const std::vector<uint8_t> frames[] = {frameOf(src, 0, 0, 0, 0), frameOf(src, 40, 80, 120, 255),
                                         frameOf(src, 30, 40, 50, 128)};
  std::vector<uint32_t> previous;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    const uint8_t* frame = frames[s.under].data();
    workArea = RECT{0, 0, s.right, 800};
    toviShow(0, s.x, 300, size, side, src, 0, frame, s.text, s.below);
    toviHide(1);
    toviShow(1, s.x, 300, size, side, src, 0, frame, s.text, s.below);
    const petWindow& kept = petWindows[0];
    const petWindow& fresh = petWindows[1];
    ASSERT_EQ(kept.width, fresh.width);
    ASSERT_EQ(kept.height, fresh.height);
    const auto* a = reinterpret_cast<const uint32_t*>(kept.bits);
    const auto* b = reinterpret_cast<const uint32_t*>(fresh.bits);
    const size_t n = size_t(kept.width) * size_t(kept.height);
    size_t differ = 0;
    for (size_t p = 0; p < n; ++p) differ += a[p] != b[p];
    EXPECT_EQ(differ, 0u) << "step " << i;
    // Each change of the step changes the picture, so a stale copy would show.
    const std::vector<uint32_t> now(a, a + n);
    if (i > 0) {
      const Step& p = steps[i - 1];
      if (s.under != p.under || std::strcmp(s.text, p.text) || s.below != p.below ||
          s.x != p.x || s.right != p.right) {
        EXPECT_NE(now, previous) << "step " << i;
      }
    }
    previous = now;
  }
  DeleteObject(bubbleFont);
  bubbleFont = nullptr;
}

TEST_F(ShellTest, HideOnAnEmptySlotLeavesItEmpty) {
  toviHide(5);
  const petWindow& e = petWindows[5];
  EXPECT_EQ(e.window, nullptr);
  EXPECT_EQ(e.memDC, nullptr);
  EXPECT_EQ(e.bits, nullptr);
  EXPECT_EQ(e.topState, 0);
  toviHide(5);
  EXPECT_EQ(e.window, nullptr);
}

TEST_F(ShellTest, HideDestroysTheWindowAndAShowMakesANewOne) {
  zCalls.clear();
  placeWindow = &recordZOrder;
  show(5, 100, 100, 96, "", 1);
  HWND old = petWindows[5].window;
  toviHide(5);
  EXPECT_FALSE(IsWindow(old));
  expectEmptySlot(petWindows[5]);
  show(5, 100, 100, 96, "", 1);
  EXPECT_TRUE(IsWindow(petWindows[5].window));
  EXPECT_EQ(zCalls.size(), 2u);  // the new window gets its own z-order call
}

// Without the class the window cannot be made: nothing is kept, the next frame retries.
TEST_F(ShellTest, FailedWindowCreationLeavesTheSlotEmpty) {
  UnregisterClassW(windowClass, GetModuleHandleW(nullptr));
  show(0, 100, 100, 96, "你好");
  EXPECT_EQ(petWindows[0].window, nullptr);
  EXPECT_EQ(petWindows[0].memDC, nullptr);
  ASSERT_TRUE(registerPetClass());
  show(0, 100, 100, 96, "你好");
  EXPECT_NE(petWindows[0].window, nullptr);
}

// A bitmap too large for the system is not made: the frame is skipped, the window keeps
// what it shows, and the next frame of a size that fits starts over.
TEST_F(ShellTest, BitmapTooLargeSkipsTheFrame) {
  show(0, 100, 100, 96);
  HWND w = petWindows[0].window;
  std::vector<uint8_t> tiny(16);
  toviShow(0, 100, 100, 40000, 60000, 60001, 0, tiny.data(), "你好", 0);
  EXPECT_EQ(petWindows[0].window, w);
  EXPECT_EQ(petWindows[0].memDC, nullptr);
  EXPECT_EQ(petWindows[0].bits, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  show(0, 100, 100, 96);
  EXPECT_EQ(petWindows[0].window, w);
  ASSERT_NE(petWindows[0].bits, nullptr);
  EXPECT_EQ(petWindows[0].width, 300);
}

}  // namespace
