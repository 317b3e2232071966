// Temporary stand-ins until the context menu lands.
#include "menu/menu.h"
#include "native/tovi.h"

void buildMenu(int64_t) {}
extern "C" void toviPick(int32_t) {}
