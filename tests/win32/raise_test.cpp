#include <vector>

#include "native/tovi.h"
#include "shell_fixture.h"

namespace {

constexpr UINT quietly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

// Whether `upper` lies in front of `lower` in the system's z-order.
bool inFront(HWND upper, HWND lower) {
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

bool keptOnTop(HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// An ordinary window of another kind, shown without taking the activation.
HWND otherWindow(bool topmost) {
  HWND w = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, L"STATIC", L"other", WS_POPUP, 150, 150,
                           300, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  return w;
}

struct RaiseTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    placeWindow = &recordZOrder;
  }
};

// A held pet goes in front of every other pet, kept on top or not, and returns to its
// own band when the hold ends; the active window stays active throughout.
TEST_F(RaiseTest, HeldPetRidesInFrontOfThePetsUntilReleased) {
  for (const int32_t topmost : {0, 1}) {
    show(1, 200, 200, 176, "", topmost);
    show(0, 260, 220, 176, "", 1);  // a later pet kept on top lies in front of it
    HWND held = petWindows[1].window, other = petWindows[0].window;
    ASSERT_TRUE(inFront(other, held)) << topmost;
    const HWND active = GetForegroundWindow();
    zCalls.clear();
    bool inFrontAtPress = false;
    core.onEvent = [&](const EventCall& e) {
      if (e.kind == TOVI_PRESS) inFrontAtPress = inFront(held, other);
    };

    SendMessageW(held, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_TRUE(inFrontAtPress) << topmost;
    EXPECT_TRUE(inFront(held, other)) << topmost;
    EXPECT_TRUE(keptOnTop(held)) << topmost;
    SendMessageW(held, WM_LBUTTONUP, 0, 0);

    ASSERT_EQ(zCalls.size(), topmost ? 1u : 2u) << topmost;
    EXPECT_EQ(zCalls[0].after, HWND_TOPMOST);
    if (!topmost) {
      EXPECT_EQ(zCalls[1].after, HWND_NOTOPMOST);
    }
    for (const ZCall& call : zCalls) {
      EXPECT_EQ(call.window, held);
      EXPECT_EQ(call.flags, quietly);
    }
    EXPECT_EQ(keptOnTop(held), topmost != 0);
    EXPECT_EQ(GetForegroundWindow(), active);
    core.onEvent = nullptr;
    toviHide(0);
    toviHide(1);
  }
}

// A located pet comes in front of a window that covers it, in its own band and
// without being activated.
TEST_F(RaiseTest, RaiseBringsAPetInFrontOfACoveringWindow) {
  for (const int32_t topmost : {0, 1}) {
    show(4, 200, 200, 176, "", topmost);
    HWND pet = petWindows[4].window;
    HWND cover = otherWindow(topmost != 0);
    ASSERT_TRUE(inFront(cover, pet)) << topmost;
    const HWND active = GetForegroundWindow();

    toviRaise(4);
    EXPECT_TRUE(inFront(pet, cover)) << topmost;
    EXPECT_EQ(keptOnTop(pet), topmost != 0) << topmost;
    EXPECT_EQ(GetForegroundWindow(), active);
    EXPECT_NE(GetActiveWindow(), pet);
    DestroyWindow(cover);
    toviHide(4);
  }
}

TEST_F(RaiseTest, RaiseOfASlotWithoutWindowDoesNothing) {
  show(0, 200, 200, 176);
  zCalls.clear();
  for (const int32_t slot : {-1, 1, 5, 6}) toviRaise(slot);
  EXPECT_TRUE(zCalls.empty());
}

}  // namespace
