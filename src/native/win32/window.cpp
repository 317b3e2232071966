// Pet windows: one borderless, per-pixel-alpha layered window per roster slot that
// never takes the focus and has no taskbar button.
#include <cstring>

#include "native/tovi.h"
#include "native/win32/layout.h"
#include "native/win32/scale.h"
#include "native/win32/shell.h"

petWindow petWindows[6];
PlaceWindowFn placeWindow = &SetWindowPos;

namespace {

// A null memDC marks an entry without a bitmap, so a repeated call does nothing.
void releaseBitmap(petWindow& entry) {
  if (!entry.memDC) return;
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  SelectObject(entry.memDC, entry.oldBitmap);
  DeleteObject(entry.bitmap);
  DeleteDC(entry.memDC);
  entry.memDC = nullptr;
  entry.bitmap = nullptr;
  entry.oldBitmap = nullptr;
  entry.bits = nullptr;
  entry.clearAround = 0;
}

// Makes sure the entry has a width x height DIB section selected into a memory DC.
// The bitmap is kept from frame to frame and rebuilt only when the size changes.
bool prepareBitmap(petWindow& entry, int32_t width, int32_t height) {
  if (entry.memDC && entry.bits && entry.width == width && entry.height == height) return true;
  // If a step below fails, memDC stays null, so the next call tries again even though width and
  // height still hold the old size.
  releaseBitmap(entry);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  // The entry is filled in only once both the DC and the bitmap exist, so it never holds one
  // without the other.
  entry.memDC = dc;
  entry.bitmap = bitmap;
  entry.oldBitmap = SelectObject(dc, bitmap);
  entry.bits = static_cast<uint8_t*>(bits);
  entry.width = width;
  entry.height = height;
  return true;
}

}  // namespace

void releasePetWindow(petWindow& entry) {
  if (entry.window) DestroyWindow(entry.window);
  releaseBitmap(entry);
  // Also empties the shown pixels and the bubble memo, so a later window in this slot starts with
  // a full frame.
  entry = petWindow{};
}

// Creates the slot's window on first use, then composes the frame in the bitmap and presents it.
// `slot` must be 0 to 5 and `text` non-null, with an empty string for no bubble; `pixels` is read
// only when side is above 0.
extern "C" void toviShow(int32_t slot, int32_t x, int32_t y, int32_t size, int32_t side,
                         int32_t src, int32_t topmost, const uint8_t* pixels, const char* text,
                         int32_t below) {
  petWindow& entry = petWindows[slot];
  const Rect32 area{workArea.left, workArea.top, workArea.right, workArea.bottom};
  const WindowFrame frame = windowFrame(x, y, size, side, area);

  if (!entry.window) {
    entry.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                                   windowClass, windowTitle, WS_POPUP, frame.left, frame.top,
                                   frame.width, frame.height, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (!entry.window) return;
    SetWindowLongPtrW(entry.window, GWLP_USERDATA, slot);
    // Differs from both 0 and 1, so the first frame applies the z-order either way.
    entry.topState = -1;
  }

  if (!prepareBitmap(entry, frame.width, frame.height)) return;

  if (topmost != entry.topState) {
    entry.topState = topmost;
    placeWindow(entry.window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }

  // Has to come before the image and the bubble, since it may zero the whole bitmap.
  clearForFrame(entry, side, *text != 0);
  // Centred like the frame itself: side 100 in a 300 x 228 window lands at (100, 64), which is (x,
  // y) in the work area when size is also 100.
  if (side > 0)
    shrink(pixels, src, side, entry.bits, frame.width, (frame.width - side) / 2,
           (frame.height - side) / 2);
  // Drawn after the image, so that the bubble lies over it.
  if (*text) drawBubble(entry, text, below != 0, frame.left);

  present(entry, frame.left, frame.top);
  // Shown only after presenting, so a new window appears with its picture already in place.
  if (!IsWindowVisible(entry.window)) ShowWindow(entry.window, SW_SHOWNOACTIVATE);
}

// Destroys the window instead of concealing it; the next toviShow for the slot builds a new one.
extern "C" void toviHide(int32_t slot) { releasePetWindow(petWindows[slot]); }
