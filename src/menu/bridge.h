// The core's half of the popup menu bridge. Every item of the menu being built keeps its
// action here; the shell builds the native menu from toviEntry calls and reports the
// chosen item back through toviPick by its id, the item's 1-based position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main/pet.h"

using MenuAction = std::function<void()>;

// toviEntry states besides 0 (plain) and 1 (check mark).
inline constexpr int32_t separatorState = -2;
inline constexpr int32_t headerState = -1;

// The action of every item of the current menu, in item order. Headers and separators
// hold an empty action. Emptied only when the next menu is built, so toviPick can read
// it after the native menu is gone.
extern std::vector<MenuAction> menuActions;

// Appends one item: sub 0 puts it into the top-level menu, any other value into the
// submenu of the last header.
void addEntry(const std::string& label, int32_t sub, int32_t state, MenuAction action);

// A top-level check-mark item showing pet.*flag; choosing it inverts the flag.
void toggle(const std::string& label, const PetRef& pet, bool Pet::*flag);

// An action on a pet that does not keep the pet alive: the roster and the right-click
// handler own it, and a pet they have both let go is gone, so the action does nothing.
template <class F>
MenuAction onPet(const PetRef& pet, F f) {
  return [weak = std::weak_ptr<Pet>(pet), f = std::move(f)] {
    if (PetRef p = weak.lock()) f(*p);
  };
}
