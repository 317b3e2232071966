// The native half of the context menu: the core describes the items one by one, the
// shell builds a popup menu with one level of submenus and reports the chosen id.
#include "native/tovi.h"
#include "native/win32/shell.h"
#include "native/win32/text.h"

HMENU popupMenu = nullptr;
HMENU subMenu = nullptr;

namespace {
// A menu takes "&" as the mark of a shortcut letter and hides it; the labels are plain
// text (a picture pet's name comes from its account), so each one is doubled to show.
void showAmpersands(const wchar_t* label, wchar_t* out) {
  for (; *label; ++label) {
    if (*label == L'&') *out++ = L'&';
    *out++ = *label;
  }
  *out = L'\0';
}
}  // namespace

extern "C" void toviEntry(const char* label, int32_t sub, int32_t id, int32_t state) {
  if (id == 1) popupMenu = CreatePopupMenu();  // the first item starts a new menu
  HMENU target = sub ? subMenu : popupMenu;
  wchar_t plain[256];
  widen(label, plain, 256);
  wchar_t text[2 * 256];
  showAmpersands(plain, text);
  if (state == -2) {
    AppendMenuW(target, MF_SEPARATOR, static_cast<UINT_PTR>(id), text);
  } else if (state == -1) {
    subMenu = CreatePopupMenu();
    AppendMenuW(target, MF_POPUP, reinterpret_cast<UINT_PTR>(subMenu), text);
  } else {
    AppendMenuW(target, state ? MF_CHECKED : MF_STRING, static_cast<UINT_PTR>(id), text);
  }
}

extern "C" void toviMenu(int32_t slot) {
  HWND owner = petWindows[slot].window;
  POINT at{};
  GetCursorPos(&at);
  // A popup menu closes on a click elsewhere only when its owner is the foreground
  // window, and the posted WM_NULL below makes it close properly on the next use.
  SetForegroundWindow(owner);
  const int chosen = TrackPopupMenu(popupMenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                    at.x, at.y, 0, owner, nullptr);
  DestroyMenu(popupMenu);  // and its submenus with it
  PostMessageW(owner, WM_NULL, 0, 0);
  // The chosen command runs with the menu gone; it may even remove this very window.
  if (chosen != 0) toviPick(chosen);
}
