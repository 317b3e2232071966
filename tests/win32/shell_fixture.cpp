/*
 * Gives the shell tests a known starting state, shorthand for showing a pet, and readers for the
 * pixels in a slot's bitmap. SetUp and TearDown bracket a test, working on the shell's own
 * globals. The pixel readers use the slot's bits directly, so the slot must hold a bitmap when
 * they are called.
 */
#include "shell_fixture.h"

#include "native/tovi.h"

namespace {
std::vector<uint8_t> scratch;
}

std::vector<ZCall> zCalls;

BOOL WINAPI recordZOrder(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  zCalls.push_back({w, after, flags});
  return SetWindowPos(w, after, x, y, cx, cy, flags);
}

void ShellTest::SetUp() {
  core.reset();
  // A window left over fails the test here, and the assertion returns before the work area and
  // class are set.
  for (petWindow& entry : petWindows) {
    ASSERT_EQ(entry.window, nullptr);
  }
  workArea = RECT{0, 0, 1280, 800};
  if (registerClass) {
    ASSERT_TRUE(registerPetClass());
  }
}

void ShellTest::TearDown() {
  // Windows go first, because Windows refuses to unregister a class that still has one.
  for (petWindow& entry : petWindows) releasePetWindow(entry);
  UnregisterClassW(windowClass, GetModuleHandleW(nullptr));
  placeWindow = &SetWindowPos;
  zCalls.clear();
  // Drop whatever a test left in the queue (posted WM_NULL, a quit message).
  MSG msg;
  // Unlike GetMessageW, PeekMessageW also returns nonzero for WM_QUIT, so the loop runs past it.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  core.reset();
}

std::vector<uint8_t> ShellTest::frameOf(int32_t src, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> f(size_t(src) * size_t(src) * 4);
  for (size_t i = 0; i < f.size(); i += 4) {
    f[i] = b;
    f[i + 1] = g;
    f[i + 2] = r;
    f[i + 3] = a;
  }
  return f;
}

void ShellTest::show(int32_t slot, int32_t x, int32_t y, int32_t size, const char* text,
                     int32_t topmost, int32_t below) {
  const int32_t side = size * 3 / 2;
  // Size 96 gives side 144 and src 288; size 320 gives side 480 and src 840, not 960.
  const int32_t src = std::min(2 * side, 840);
  scratch.assign(size_t(src) * size_t(src) * 4, 0);
  toviShow(slot, x, y, size, side, src, topmost, scratch.data(), text, below);
}

uint8_t alphaAt(int32_t slot, int32_t x, int32_t y) {
  const petWindow& e = petWindows[slot];
  return e.bits[(int64_t{y} * e.width + x) * 4 + 3];
}

// Gaps between the two columns go unnoticed.
std::pair<int32_t, int32_t> opaqueSpan(int32_t slot, int32_t row) {
  const petWindow& e = petWindows[slot];
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < e.width; ++x)
    if (alphaAt(slot, x, row) == 255) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

int64_t visiblePixels(int32_t slot) {
  const petWindow& e = petWindows[slot];
  int64_t n = 0;
  for (int64_t i = 0; i < int64_t{e.width} * e.height; ++i) n += e.bits[i * 4 + 3] != 0;
  return n;
}

void expectEmptySlot(const petWindow& e) {
  EXPECT_EQ(e.window, nullptr);
  EXPECT_EQ(e.memDC, nullptr);
  EXPECT_EQ(e.bitmap, nullptr);
  EXPECT_EQ(e.oldBitmap, nullptr);
  EXPECT_EQ(e.bits, nullptr);
  EXPECT_EQ(e.width | e.height | e.topState, 0);
}
