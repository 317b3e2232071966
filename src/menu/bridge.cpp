/*
 * Pairs menu items with their actions: addEntry hands out the ids that toviPick later turns back
 * into list positions, so both must count from 1.
 */
#include "menu/bridge.h"

#include <utility>

#include "cloud/cloud.h"
#include "main/clock.h"
#include "main/team.h"
#include "native/tovi.h"

std::vector<MenuAction> menuActions;

void addEntry(const std::string& label, int32_t sub, int32_t state, MenuAction action) {
  menuActions.push_back(std::move(action));
  // Taken after the push, so the first item gets 1.
  auto id = static_cast<int32_t>(menuActions.size());
  ct(label, [&](const char* text) { toviEntry(text, sub, id, state); });
}

void toggle(const std::string& label, const PetRef& pet, bool Pet::*flag) {
  addEntry(label, 0, (*pet).*flag ? 1 : 0, onPet(pet, [flag](Pet& p) { p.*flag = !(p.*flag); }));
}

extern "C" void toviPick(int32_t id) {
  if (id < 1 || static_cast<size_t>(id) > menuActions.size()) return;
  // Run a copy, so the closure outlives any change the command makes to menuActions.
  MenuAction action = menuActions[static_cast<size_t>(id) - 1];
  if (!action) return;
  action();
  // Any pet may have changed, so all are backdated to be due for redrawing.
  for (const auto& p : roster)
    if (p) p->last = -3;
  save();
  prune();
}
