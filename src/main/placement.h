// Where pets stand: a free spot for a new pet, lining everyone up. The patrol step is
// Pet::move.
#pragma once

#include "main/pet.h"

// Puts p into the first free slot at the least crowded spot on the bottom or top row;
// with all six slots taken the main pet says so and p is dropped.
void add(PetRef p);

// Lines every pet up in rows from the bottom-right corner.
void gather();
