// What the account service publishes for every installation, signed in or not: the
// tuning pack and the releases.
#pragma once

#include <cstdint>

// How often the catalogue is asked for the current tuning pack, in seconds; every
// sixth time (21000 s) the update check runs too.
inline constexpr double catalogEvery = 3500;
inline constexpr int64_t updateRounds = 6;

// Wears the saved tuning pack, starts the catalogue task and the automatic update
// check, and then repeats both on their schedule. UI thread, once at start.
void startPublished();
