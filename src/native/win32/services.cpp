// Small system services: the single-instance lock, the work area, opening links and
// files, and the capture hook of the smoke mode.
#include <windows.h>
#include <shellapi.h>

#include "native/tovi.h"
#include "native/win32/shell.h"
#include "native/win32/text.h"

RECT workArea{};
ShellOpenFn shellOpen = &ShellExecuteW;

namespace {
// Held, never closed: the system releases it when the process ends.
HANDLE instanceMutex = nullptr;
}  // namespace

extern "C" void toviLock(int32_t) {
  // "Local\" keeps the name within this user's logon: other users run their own copy.
  instanceMutex = CreateMutexW(nullptr, FALSE, L"Local\\TovimereLiteOne");
  if (GetLastError() == ERROR_ALREADY_EXISTS) ExitProcess(0);
}

extern "C" void toviScreen(int32_t* width, int32_t* height) {
  // On failure workArea keeps its previous value.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  *width = workArea.right - workArea.left;
  *height = workArea.bottom - workArea.top;
}

extern "C" void toviOpen(const char* url) {
  wchar_t target[4096];
  if (!widen(url, target, 4096) || !target[0]) return;
  shellOpen(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

extern "C" void toviCapture(const char*) {}
