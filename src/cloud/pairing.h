// Linking the program to a web account with a code the user approves in the browser,
// and signing out again. UI thread.
#pragma once

#include "main/pet.h"

// How long the pairing task waits before each poll, and how many polls it makes.
inline constexpr double pollInterval = 3;
inline constexpr int pollLimit = 100;

// Starts a pairing unless one is in flight; its messages appear on `pet`.
void pair(const PetRef& pet);

// Gives up the pairing in flight; its task ends at its next poll.
void cancelPairing();

// Signs out: forgets the token (telling the service too when `serverToo`), and takes
// every custom pet off the desktop.
void logout(bool serverToo);
