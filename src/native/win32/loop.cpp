// The UI thread's message loop: the 38 ms tick and the pointer messages of the pet
// windows, turned into the core's callbacks.
#include "native/tovi.h"
#include "native/win32/shell.h"

HFONT bubbleFont = nullptr;

namespace {

UINT_PTR tickTimer = 0;

// Pointer positions come from the cursor itself, relative to the work area; the
// coordinates inside a message are client-relative and would be of no use to the core.
POINT cursor() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x - workArea.left, p.y - workArea.top};
}

void tick() {
  const POINT p = cursor();
  for (int32_t slot = 0; slot < 6; ++slot)
    if (petWindows[slot].window) toviEvent(slot, TOVI_GAZE, p.x, p.y);
  toviTick();
}

}  // namespace

bool registerPetClass() {
  WNDCLASSW wc{};
  wc.style = 0;  // no double-click messages: a quick second press is a press again
  wc.lpfnWndProc = petWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
  wc.lpszClassName = windowClass;
  return RegisterClassW(&wc) != 0;
}

HFONT createBubbleFont() {
  return CreateFontW(-15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                     L"Microsoft YaHei UI");
}

LRESULT CALLBACK petWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto slot = static_cast<int32_t>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
      PostQuitMessage(0);  // closing any pet window ends the whole program
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
      if (GetCapture() == window) {
        const POINT p = cursor();
        toviEvent(slot, TOVI_DRAG, p.x, p.y);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      SetCapture(window);
      beginHold(window);
      const POINT p = cursor();
      toviEvent(slot, TOVI_PRESS, p.x, p.y);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p = cursor();
      toviEvent(slot, TOVI_RELEASE, p.x, p.y);
      ReleaseCapture();  // sends WM_CAPTURECHANGED, so kind 6 follows every release
      return 0;
    }
    case WM_RBUTTONUP: {
      // The core builds and runs the context menu inside this call.
      const POINT p = cursor();
      toviEvent(slot, TOVI_RIGHT, p.x, p.y);
      return 0;
    }
    case WM_MOUSEWHEEL:
      toviEvent(slot, TOVI_WHEEL, GET_WHEEL_DELTA_WPARAM(wParam), 0);
      return 0;
    case WM_CAPTURECHANGED:
      toviEvent(slot, TOVI_CAPTURE_LOST, 0, 0);
      if (slot >= 0 && slot < 6 && petWindows[slot].window == window) endHold(petWindows[slot]);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

extern "C" void toviRun(void) {
  if (!registerPetClass()) return;
  bubbleFont = createBubbleFont();
  // A thread timer without a procedure: its messages come through the loop below, so
  // no tick runs while a popup menu's own loop holds the thread.
  tickTimer = SetTimer(nullptr, 0, 38, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.wParam == tickTimer) {
      tick();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  KillTimer(nullptr, tickTimer);
  tickTimer = 0;
  for (petWindow& entry : petWindows) releasePetWindow(entry);
  DeleteObject(bubbleFont);
  bubbleFont = nullptr;
}

extern "C" void toviStop(void) { PostQuitMessage(0); }
