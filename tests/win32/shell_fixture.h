// Shell tests run on the test's main thread, which plays the UI thread: a clean
// shell state before each test, and every window, timer and message gone after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_core.h"
#include "native/win32/shell.h"

struct ShellTest : ::testing::Test {
  // Whether the fixture registers the pet window class itself (toviRun does it too).
  bool registerClass = true;

  void SetUp() override;
  void TearDown() override;

  // A src x src frame filled with one BGRA colour.
  static std::vector<uint8_t> frameOf(int32_t src, uint8_t b, uint8_t g, uint8_t r, uint8_t a);
  // toviShow with a transparent frame for a pet of `size` at (x, y).
  void show(int32_t slot, int32_t x, int32_t y, int32_t size, const char* text = "",
            int32_t topmost = 0, int32_t below = 0);
};

// Tests of the message loop: toviRun registers the class itself.
struct LoopTest : ShellTest {
  LoopTest() { registerClass = false; }
};

// Every z-order change the shell makes through placeWindow, once a test has set
// placeWindow = &recordZOrder; the change itself is still made.
struct ZCall {
  HWND window, after;
  UINT flags;
};
extern std::vector<ZCall> zCalls;
BOOL WINAPI recordZOrder(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags);

// The alpha byte of pixel (x, y) in the bitmap of a slot.
uint8_t alphaAt(int32_t slot, int32_t x, int32_t y);
// The first and last column whose alpha is 255 in `row`, or {-1, -1}.
std::pair<int32_t, int32_t> opaqueSpan(int32_t slot, int32_t row);
// Checks that a slot holds no window, bitmap or remembered state.
void expectEmptySlot(const petWindow& e);
// Counts the pixels of a slot's bitmap with a non-zero alpha.
int64_t visiblePixels(int32_t slot);
