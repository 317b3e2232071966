// The background task that keeps the account and what the service publishes in step
// while the program runs.
#pragma once

#include <cstdint>

// Time between two turns of the periodic task.
inline constexpr double periodicInterval = 3.5;

// What turn n (1, 2, 3 ...) of the periodic task does: it posts a sync every turn and a
// refresh every ninth (31.5 s), starts the catalogue task every 1000th (3500 s) and
// posts the automatic update check every 6000th (21000 s).
void periodicTurn(int64_t n);

// Starts the periodic task; it runs until the process ends.
void startPeriodic();
