#include <algorithm>
#include <vector>

#include "native/tovi.h"
#include "shell_fixture.h"

namespace {

std::vector<uint8_t> blank(840 * 840 * 4);

void showPet(int32_t slot, int32_t x = 200, int32_t y = 200) {
  toviShow(slot, x, y, 96, 144, 288, 0, blank.data(), "", 0);
}

// Where the shell should report the cursor: its screen position minus the work area.
POINT expectedCursor() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x - workArea.left, p.y - workArea.top};
}

std::vector<EventCall> eventsOfKind(int32_t kind) {
  std::vector<EventCall> out;
  for (const EventCall& e : core.events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

TEST_F(LoopTest, TicksWithoutWindowsSendNoGazeEvents) {
  core.onTick = [] {
    if (core.ticks == 3) toviStop();
  };
  toviRun();
  EXPECT_EQ(core.ticks, 3);
  EXPECT_TRUE(core.events.empty());
}

// Every tick: one kind-7 event per slot with a window, in slot order, then the tick.
TEST_F(LoopTest, EveryTickSendsGazeEventsInSlotOrderThenTicks) {
  workArea = RECT{100, 50, 1280, 800};
  SetCursorPos(640, 400);
  std::vector<std::vector<EventCall>> seen;  // the events that came before each tick
  core.onTick = [&] {
    seen.push_back(core.events);
    core.events.clear();
    if (core.ticks == 1) {
      for (int32_t slot : {4, 5, 1, 0}) showPet(slot);
    }
    if (core.ticks == 2) toviHide(4);
    if (core.ticks == 3) toviStop();
  };
  toviRun();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].empty());
  const POINT c = expectedCursor();
  EXPECT_EQ(c.x, 540);
  EXPECT_EQ(c.y, 350);
  EXPECT_EQ(seen[1], (std::vector<EventCall>{
                         {0, 7, c.x, c.y}, {1, 7, c.x, c.y}, {4, 7, c.x, c.y}, {5, 7, c.x, c.y}}));
  EXPECT_EQ(seen[2], (std::vector<EventCall>{{0, 7, c.x, c.y}, {1, 7, c.x, c.y}, {5, 7, c.x, c.y}}));
}

// The tick comes every 38 ms. The system's timer may run a little late, never early;
// the median interval leaves out the odd late one on a busy machine.
TEST_F(LoopTest, TicksComeEvery38Milliseconds) {
  std::vector<double> at;
  LARGE_INTEGER frequency{}, now{};
  QueryPerformanceFrequency(&frequency);
  core.onTick = [&] {
    QueryPerformanceCounter(&now);
    at.push_back(double(now.QuadPart) * 1000.0 / double(frequency.QuadPart));
    if (core.ticks == 16) toviStop();
  };
  toviRun();
  ASSERT_EQ(at.size(), 16u);
  std::vector<double> intervals;
  for (size_t i = 1; i < at.size(); ++i) intervals.push_back(at[i] - at[i - 1]);
  std::sort(intervals.begin(), intervals.end());
  const double median = intervals[intervals.size() / 2];
  EXPECT_GE(median, 30.0) << median;
  EXPECT_LE(median, 55.0) << median;
}

TEST_F(LoopTest, RunsWithTheHandCursorClassAndTheBubbleFont) {
  HFONT usedFont = nullptr;
  core.onTick = [&] {
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), windowClass, &wc));
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(wc.lpfnWndProc, &petWindowProc);
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hbrBackground, nullptr);
    ASSERT_NE(bubbleFont, nullptr);
    LOGFONTW font{};
    ASSERT_NE(GetObjectW(bubbleFont, sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, -15);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(font.lfFaceName, L"Microsoft YaHei UI");
    usedFont = bubbleFont;
    toviStop();
  };
  toviRun();
  EXPECT_EQ(core.ticks, 1);
  EXPECT_EQ(bubbleFont, nullptr);  // deleted at teardown
  EXPECT_EQ(GetObjectType(usedFont), 0u);
}

// A class that cannot be registered ends toviRun at once: no timer, no loop.
TEST_F(LoopTest, FailedRegistrationReturnsAtOnce) {
  ASSERT_TRUE(registerPetClass());  // now toviRun's own registration fails
  PostMessageW(nullptr, WM_USER, 0, 0);
  toviRun();
  EXPECT_EQ(core.ticks, 0);
  EXPECT_EQ(bubbleFont, nullptr);
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));  // never read
}

// Teardown destroys every window and clears every entry. A window that held the
// pointer capture may report its loss then (Windows does, Wine does not).
TEST_F(LoopTest, TeardownDestroysEveryWindowAndObject) {
  std::vector<HWND> windows;
  core.onTick = [&] {
    for (int32_t slot : {0, 2, 5}) {
      showPet(slot, 100 * slot, 100);
      windows.push_back(petWindows[slot].window);
    }
    SendMessageW(petWindows[2].window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    toviStop();
  };
  toviRun();
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
  for (const petWindow& e : petWindows) expectEmptySlot(e);
  ASSERT_FALSE(core.events.empty());
  EXPECT_EQ(core.events.front(), (EventCall{2, 1, core.events.front().a, core.events.front().b}));
  for (size_t i = 1; i < core.events.size(); ++i) EXPECT_EQ(core.events[i], (EventCall{2, 6, 0, 0}));
  EXPECT_LE(core.events.size(), 2u);
  // The tick's timer is gone too: no WM_TIMER comes after the loop has ended.
  Sleep(100);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// WM_CLOSE on any one pet window ends the program.
TEST_F(LoopTest, ClosingAnyWindowEndsTheLoop) {
  std::vector<HWND> windows;
  core.onTick = [&] {
    if (core.ticks == 1) {
      showPet(0);
      showPet(3);
      windows = {petWindows[0].window, petWindows[3].window};
      PostMessageW(petWindows[3].window, WM_CLOSE, 0, 0);
    }
    if (core.ticks == 10) toviStop();  // only reached if WM_CLOSE did nothing
  };
  toviRun();
  EXPECT_EQ(core.ticks, 1);
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
}

// Timers other than the tick go through DispatchMessage to their procedure.
UINT_PTR otherTimer = 0;
int otherFired = 0;
void CALLBACK onOtherTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != otherTimer) return;
  KillTimer(nullptr, otherTimer);
  ++otherFired;
  toviStop();
}

TEST_F(LoopTest, OtherTimersAreDispatched) {
  otherFired = 0;
  core.onTick = [] {
    if (core.ticks == 1) otherTimer = SetTimer(nullptr, 0, 1, onOtherTimer);
    if (core.ticks == 50) toviStop();  // only reached if the other timer never fired
  };
  toviRun();
  EXPECT_EQ(otherFired, 1);
  EXPECT_LT(core.ticks, 50);
}

// --- The window procedure ----------------------------------------------------------

struct WindowProcTest : ShellTest {
  HWND w = nullptr;
  POINT c{};
  void SetUp() override {
    ShellTest::SetUp();
    workArea = RECT{40, 30, 1280, 800};
    SetCursorPos(300, 250);
    showPet(2);
    w = petWindows[2].window;
    ASSERT_NE(w, nullptr);
    c = expectedCursor();
    core.events.clear();
  }
  LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageW(w, message, wParam, lParam);
  }
};

// The message carries client coordinates; the shell reports the cursor instead.
const LPARAM elsewhere = MAKELPARAM(7, 9);

TEST_F(WindowProcTest, PressDragReleaseGivesOneTwoThreeSix) {
  send(WM_MOUSEMOVE, 0, elsewhere);
  EXPECT_TRUE(core.events.empty());  // no capture, no event
  send(WM_LBUTTONDOWN, MK_LBUTTON, elsewhere);
  EXPECT_EQ(GetCapture(), w);
  send(WM_MOUSEMOVE, MK_LBUTTON, elsewhere);
  send(WM_MOUSEMOVE, MK_LBUTTON, elsewhere);
  send(WM_LBUTTONUP, 0, elsewhere);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(core.events, (std::vector<EventCall>{{2, 1, c.x, c.y},
                                                 {2, 2, c.x, c.y},
                                                 {2, 2, c.x, c.y},
                                                 {2, 3, c.x, c.y},
                                                 {2, 6, 0, 0}}));
  EXPECT_EQ(c.x, 260);
  EXPECT_EQ(c.y, 220);
}

// The capture is taken before kind 1 and released after kind 3.
TEST_F(WindowProcTest, CaptureIsHeldDuringPressAndRelease) {
  std::vector<bool> captured;
  core.onEvent = [&](const EventCall& e) {
    if (e.kind == 1 || e.kind == 3) captured.push_back(GetCapture() == w);
  };
  send(WM_LBUTTONDOWN, MK_LBUTTON, elsewhere);
  send(WM_LBUTTONUP, 0, elsewhere);
  EXPECT_EQ(captured, (std::vector<bool>{true, true}));
}

// No double-click messages: a quick second press is kind 1 again.
TEST_F(WindowProcTest, SecondPressIsAPressAgain) {
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), windowClass, &wc));
  EXPECT_EQ(wc.style & CS_DBLCLKS, 0u);
  for (int i = 0; i < 2; ++i) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, elsewhere);
    send(WM_LBUTTONUP, 0, elsewhere);
  }
  EXPECT_EQ(eventsOfKind(1).size(), 2u);
  EXPECT_EQ(eventsOfKind(3).size(), 2u);
  EXPECT_EQ(eventsOfKind(6).size(), 2u);
}

TEST_F(WindowProcTest, RightButtonSendsKindFiveOnRelease) {
  send(WM_RBUTTONDOWN, MK_RBUTTON, elsewhere);
  EXPECT_TRUE(core.events.empty());
  send(WM_RBUTTONUP, 0, elsewhere);
  EXPECT_EQ(core.events, (std::vector<EventCall>{{2, 5, c.x, c.y}}));
}

TEST_F(WindowProcTest, WheelSendsTheSignedDelta) {
  for (const short delta : {120, -120, 1, -1, -240}) {
    core.events.clear();
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), elsewhere);
    EXPECT_EQ(core.events, (std::vector<EventCall>{{2, 4, delta, 0}}));
  }
}

TEST_F(WindowProcTest, OtherMessagesSendNothing) {
  for (UINT m : {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,
                 WM_XBUTTONDOWN, WM_XBUTTONUP, WM_MOUSEHWHEEL, WM_RBUTTONDOWN})
    send(m, 0, elsewhere);
  EXPECT_TRUE(core.events.empty());
}

TEST_F(WindowProcTest, NeverActivatesAndPaintsNoBackground) {
  EXPECT_EQ(send(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
  EXPECT_EQ(send(WM_ERASEBKGND), 1);
}

TEST_F(WindowProcTest, CloseAsksTheLoopToQuit) {
  EXPECT_EQ(send(WM_CLOSE), 0);
  EXPECT_TRUE(IsWindow(w));  // the loop's teardown destroys it, not WM_CLOSE
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
