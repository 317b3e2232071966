// The native operations for programs that only draw: nothing is shown, stored or sent.
#include "native/tovi.h"

void toviLock(int32_t) {}
void toviScreen(int32_t* width, int32_t* height) { *width = 1920, *height = 1040; }
void toviRun(void) {}
void toviStop(void) {}
void toviShow(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*, const char*,
              int32_t) {}
void toviHide(int32_t) {}
void toviRaise(int32_t) {}
void toviEntry(const char*, int32_t, int32_t, int32_t) {}
void toviMenu(int32_t) {}
void toviOpen(const char*) {}
void toviSave(const char*) {}
char* toviRead(void) { return nullptr; }
void toviCapture(const char*) {}
int32_t toviHTTPS(const char*, const char*, const char*, int32_t, char**, int32_t*) { return 0; }
