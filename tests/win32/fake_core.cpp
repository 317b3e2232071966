/*
 * Records each callback of the shell in the global `core`, then runs the test's hook where one is
 * set.
 */
#include "fake_core.h"

#include "native/tovi.h"

FakeCore core;

extern "C" {

void toviTick(void) {
  ++core.ticks;
  if (core.onTick) core.onTick();
}

void toviEvent(int32_t slot, int32_t kind, int32_t a, int32_t b) {
  core.events.push_back({slot, kind, a, b});
  if (core.onEvent) core.onEvent(core.events.back());
}

void toviPick(int32_t id) {
  core.picks.push_back(id);
  if (core.onPick) core.onPick(id);
}
}
