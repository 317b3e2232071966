// The background task that keeps the account in step while the program runs. (The
// tuning pack and the update check keep their own, slower schedule.)
#pragma once

#include <cstdint>

// Time between two turns of the periodic task.
inline constexpr double periodicInterval = 3.5;

// What turn n (1, 2, 3 ...) of the periodic task posts to the UI thread: a sync every
// turn, a refresh every ninth.
void periodicTurn(int64_t n);

// Starts the periodic task; it runs until the process ends.
void startPeriodic();
