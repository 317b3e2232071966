// State shared by the files of the Win32 shell. Nothing here crosses into the core;
// the core only sees src/native/tovi.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The last speech bubble drawn into a pet's bitmap: what it was drawn for, and the
// pixels that drawing may change (its box grown by one pixel) before and after. The
// same bubble over the same pixels comes out the same, so it is copied, not drawn.
struct bubbleMemo {
  std::string text;  // empty: nothing remembered
  bool below;
  int32_t screenLeft;
  RECT area;  // the work area the bubble was kept inside
  HFONT font;
  int32_t width, height;        // the bitmap's
  int32_t left, top, right, bottom;  // the pixels drawing may change, right and bottom excluded
  std::vector<uint32_t> before, after;
};

// One pet's layered window and the bitmap it is drawn from.
struct petWindow {
  HWND window;        // null when the slot has no window
  HDC memDC;          // memory DC compatible with the screen; bitmap selected into it
  HBITMAP bitmap;     // 32-bit top-down DIB section, width x height
  HGDIOBJ oldBitmap;  // what bitmap replaced in memDC, selected back before deleting
  uint8_t* bits;      // the DIB section's BGRA pixels
  int32_t width;
  int32_t height;
  int32_t topState;  // topmost value last applied; -1 on a new window, 0 when cleared
  // What the window shows, pixel for pixel, and where; empty until the first frame is
  // presented and after a failed one.
  std::vector<uint32_t> shown;
  int32_t shownLeft;
  int32_t shownTop;
  // The side of the image outside which the bitmap is all zero; 0 when unknown.
  int32_t clearAround;
  bubbleMemo bubble;
};

// One entry per roster slot; the slot number is also stored in the window's user data.
extern petWindow petWindows[6];

// The work area as last read by toviScreen, in screen pixels; zero until then.
extern RECT workArea;

// The speech bubbles' font, owned by toviRun; null outside it.
extern HFONT bubbleFont;

// The popup menu being built and the submenu that items with a non-zero `sub` join.
// Both keep stale handles after toviMenu until the next build starts over.
extern HMENU popupMenu;
extern HMENU subMenu;

// Class name of the pet windows, also the credential's user name.
inline constexpr wchar_t windowClass[] = L"TovimereLite";
// Title of every pet window.
inline constexpr wchar_t windowTitle[] = L"绒绒湾 · 轻量版";

// Registers the pet window class (hand cursor, no double clicks). False when that
// fails, for example because the class is already registered.
bool registerPetClass();

// The bubble font: bold, 15 pixels high, antialiased "Microsoft YaHei UI".
HFONT createBubbleFont();

// The pet windows' message handler.
LRESULT CALLBACK petWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the entry's window and its bitmap and device context, then zeroes it.
void releasePetWindow(petWindow& entry);

// Clears the entry's bitmap for a frame with an image of `side` and, when `bubble`, a
// speech bubble; skips what is already clear.
void clearForFrame(petWindow& entry, int32_t side, bool bubble);

// Presents the entry's bitmap at (screenLeft, screenTop) as the window's content: only
// the rectangle that differs from what the window shows, or nothing when no pixel does.
void present(petWindow& entry, int32_t screenLeft, int32_t screenTop);

// A held pet's window goes to the front of the topmost windows until the hold ends;
// then a pet not kept on top returns to the normal windows, in front of them. Neither
// activates the window.
void beginHold(HWND window);
void endHold(const petWindow& entry);

// Whether n pixels are the same in both rows.
bool sameRow(const uint32_t* a, const uint32_t* b, int32_t n);

// Draws the speech bubble for `text` into the entry's bitmap. `screenLeft` is the
// window's left edge on the screen, which the bubble's clamping needs.
void drawBubble(petWindow& entry, const char* text, bool below, int32_t screenLeft);

// Seams through which the shell reaches two system calls whose effects a test cannot
// watch otherwise: the z-order changes of toviShow, toviRaise and holding, and the shell execution of toviOpen.
// They point at the real functions; tests may swap in recorders.
using PlaceWindowFn = BOOL(WINAPI*)(HWND, HWND, int, int, int, int, UINT);
using ShellOpenFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
extern PlaceWindowFn placeWindow;
// The layered window update of present, which tests watch for the rectangles pushed.
using PresentFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);
extern PresentFn presentWindow;
extern ShellOpenFn shellOpen;
