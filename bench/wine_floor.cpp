// wine_floor.exe --bench N DIR: what the system alone costs for the loop that the
// program's tick runs, with none of the program's own work. Run it through
// bench/desktop_cpu.sh as the EXE; its figures are a floor under ToviLite.exe's.
//
// N layered windows of an idle pet's size (300 x 304) stand where the bench pets stand,
// above the other windows, each given one picture of a pet-sized body at the start. Then
// a 38 ms thread timer ticks, and each tick asks for the pointer position once, as the
// program's loop does; nothing is drawn or presented again. DIR is accepted for the
// benchmark's command line and not used.
//
// WINE_FLOOR_LOOP in the environment takes the loop apart: "timer" ticks without asking
// for the pointer, "none" starts no timer at all (the windows only stand there), so the
// pointer query, the timer and Wine's own idle cost can be told apart.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr int width = 300, height = 304;
constexpr int bodyWidth = 105, bodyHeight = 145;
constexpr int maxWindows = 6;

struct Window {
  HWND window = nullptr;
  HDC memDC = nullptr;
  uint32_t* bits = nullptr;
};

// An opaque body with a soft edge one pixel wide, premultiplied blue, green, red, alpha.
std::vector<uint32_t> bodyPicture() {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  const double cx = width / 2.0, bottom = height / 2.0 + bodyHeight / 2.0;
  const double rx = bodyWidth / 2.0, ry = bodyHeight / 2.0, cy = bottom - ry;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const double dx = (col + 0.5 - cx) / rx, dy = (row + 0.5 - cy) / ry;
      const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
      const double a = std::clamp(inside + 0.5, 0.0, 1.0);
      if (a <= 0.0) continue;
      const auto scale = [&](int c) { return static_cast<uint32_t>(c * a + 0.5); };
      pixels[static_cast<size_t>(row) * width + col] =
          scale(0x50) | (scale(0x80) << 8) | (scale(0xC0) << 16) | (scale(0xFF) << 24);
    }
  return pixels;
}

bool makeWindow(Window& w, int left, int top) {
  w.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"WineFloor",
                             L"floor", WS_POPUP, left, top, width, height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (!w.window) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  w.memDC = CreateCompatibleDC(nullptr);
  SelectObject(w.memDC, bitmap);
  w.bits = static_cast<uint32_t*>(bits);
  return true;
}

void present(Window& w, const std::vector<uint32_t>& picture, int left, int top) {
  std::memcpy(w.bits, picture.data(), picture.size() * 4);
  POINT at{left, top}, origin{0, 0};
  SIZE extent{width, height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UPDATELAYEREDWINDOWINFO info{};
  info.cbSize = sizeof info;
  info.pptDst = &at;
  info.psize = &extent;
  info.hdcSrc = w.memDC;
  info.pptSrc = &origin;
  info.pblend = &blend;
  info.dwFlags = ULW_ALPHA;
  UpdateLayeredWindowIndirect(w.window, &info);
  if (!IsWindowVisible(w.window)) ShowWindow(w.window, SW_SHOWNOACTIVATE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const bool usage = argc == 4 && std::wcscmp(argv[1], L"--bench") == 0;
  const int count =
      usage ? std::clamp(static_cast<int>(std::wcstol(argv[2], nullptr, 10)), 1, maxWindows) : 0;
  LocalFree(argv);
  if (!usage) return 2;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"WineFloor";
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  RegisterClassW(&windowClass);

  const std::vector<uint32_t> body = bodyPicture();
  // Where the bench pets stand: pets of size 176 in a row from the bottom right corner,
  // 22 pixels from the right edge and 14 apart, each window centred on its pet's square.
  RECT screen{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  constexpr int size = 176;
  POINT places[maxWindows];
  Window windows[maxWindows];
  for (int i = 0; i < count; ++i) {
    places[i] = {screen.right - 22 - size - i * (size + 14) - (width - size) / 2,
                 screen.bottom - size - (height - size) / 2};
    if (!makeWindow(windows[i], places[i].x, places[i].y)) return 1;
    SetWindowPos(windows[i].window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    present(windows[i], body, places[i].x, places[i].y);
  }

  wchar_t loop[8] = L"";
  GetEnvironmentVariableW(L"WINE_FLOOR_LOOP", loop, 8);
  const bool ticks = std::wcscmp(loop, L"none") != 0;
  const bool asksPointer = ticks && std::wcscmp(loop, L"timer") != 0;
  if (ticks) SetTimer(nullptr, 0, 38, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != WM_TIMER || msg.hwnd) {
      DispatchMessageW(&msg);
      continue;
    }
    POINT pointer;
    if (asksPointer) GetCursorPos(&pointer);
  }
  return 0;
}
