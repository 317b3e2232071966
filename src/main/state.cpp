#include "main/state.h"

#include "native/tovi.h"

bool headless = false;
// Never destroyed: a background task may still be writing a file in it while the
// process ends.
std::filesystem::path& dataDir = *new std::filesystem::path;
int64_t screenW = 0, screenH = 0;
double nextRemind = 0;
double lastSave = 0;
double lastStep = 0;
int64_t menuPet = -1;

void screen() {
  int32_t w = 0, h = 0;
  toviScreen(&w, &h);
  screenW = w;
  screenH = h;
}
