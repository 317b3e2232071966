// The menu commands that take more than one step. Each runs on the UI thread from
// toviPick, on the pet or slot its menu was built for.
#pragma once

#include <cstdint>

#include "main/pet.h"

// Adds a duplicate of p: its persisted fields copied through the team.json object form,
// so lists and maps are its own, and the same picture.
void copyPet(const Pet& p);

// The pet says where it is, whatever its voice setting, and its window comes to the
// front, so a pet covered by other windows shows itself.
void locatePet(Pet& p);

// Takes the pet out of slot j and hides its window; slot 0 and empty slots stay as
// they are.
void removeSlot(int64_t j);

// Sets the pet's size to n and moves it back inside the work area.
void resizePet(Pet& p, int64_t n);

// Adds action k to the end of the click order, or takes it out unless it is the last.
void toggleOrder(Pet& p, int64_t k);

// Starts a 25-minute focus timer, or ends the running one.
void toggleFocus(Pet& p);

// Switches patrol on (at once) or off for every pet.
void patrolAll(bool on);

// Opens the account service's photo customisation and community page.
void openMakePage();

// Saves the roster and ends the message loop.
void quit();
