// An ordinary application window for the end-to-end tests: the window a user works in
// while the pets are on the desktop. It covers a pet, serves as a coloured backdrop
// behind one, or holds the focus while a pet is dragged.
//
//   plain_window.exe LEFT TOP WIDTH HEIGHT COLOUR LOG [topmost]
//
// COLOUR is RRGGBB, or RRGGBB-RRGGBB for a gradient from top to bottom (a wallpaper).
// Opens a captionless window of that colour at that place, makes it the active window
// and appends a line to the file LOG at each change: "active" when it becomes the
// active window, "inactive" when it stops being it. Ends when the window is closed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

FILE* logFile = nullptr;
COLORREF topColour = 0, bottomColour = 0;

COLORREF parseColour(const wchar_t* hex) {
  const unsigned long rgb = std::wcstoul(hex, nullptr, 16);
  return RGB(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff);
}

// One band of colour per row, blending linearly from the top colour to the bottom one.
void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const int rows = client.bottom > 1 ? client.bottom - 1 : 1;
  auto mix = [rows](int from, int to, int y) { return from + (to - from) * y / rows; };
  for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y) {
    const COLORREF c = RGB(mix(GetRValue(topColour), GetRValue(bottomColour), y),
                           mix(GetGValue(topColour), GetGValue(bottomColour), y),
                           mix(GetBValue(topColour), GetBValue(bottomColour), y));
    SetDCBrushColor(dc, c);
    RECT row{ps.rcPaint.left, y, ps.rcPaint.right, y + 1};
    FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  EndPaint(window, &ps);
}

void note(const char* what) {
  if (!logFile) return;
  std::fprintf(logFile, "%s\n", what);
  std::fflush(logFile);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      note(LOWORD(wParam) == WA_INACTIVE ? "inactive" : "active");
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 7) return 2;
  const int left = _wtoi(argv[1]), top = _wtoi(argv[2]);
  const int width = _wtoi(argv[3]), height = _wtoi(argv[4]);
  topColour = bottomColour = parseColour(argv[5]);
  if (const wchar_t* dash = std::wcschr(argv[5], L'-')) bottomColour = parseColour(dash + 1);
  logFile = _wfopen(argv[6], L"a");
  const bool topmost = argc > 7 && std::wcscmp(argv[7], L"topmost") == 0;
  LocalFree(argv);

  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"PlainWindow";
  if (!RegisterClassW(&wc)) return 1;
  HWND window = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, wc.lpszClassName, L"plain window",
                                WS_POPUP, left, top, width, height, nullptr, nullptr, instance,
                                nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (logFile) std::fclose(logFile);
  return 0;
}
