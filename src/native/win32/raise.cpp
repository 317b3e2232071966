// Bringing pet windows to the front without activating them: a held pet rides above
// every other pet, and a located pet comes out from behind the windows that cover it.
#include "native/tovi.h"
#include "native/win32/shell.h"

namespace {

void restack(HWND window, HWND after) {
  placeWindow(window, after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

}  // namespace

void beginHold(HWND window) {
  // Topmost for the time it is held, even when the pet itself is not kept on top, so
  // it passes over pets that are.
  if (window) restack(window, HWND_TOPMOST);
}

void endHold(const petWindow& entry) {
  // Back into the band the pet belongs to, staying in front of that band.
  if (entry.window && entry.topState == 0) restack(entry.window, HWND_NOTOPMOST);
}

// Through the topmost band rather than HWND_TOP: that reaches the front even where the
// windows covering the pet belong to other programs.
extern "C" void toviRaise(int32_t slot) {
  if (slot < 0 || slot > 5) return;
  beginHold(petWindows[slot].window);
  endHold(petWindows[slot]);
}
