// The monotonic `now` clock and the random draws, both replaceable by tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Seconds since the process started, from a monotonic clock.
double now();

// A uniform double in [0, 1).
double random01();
// A uniform integer in [0, n); n must be positive.
int64_t randomBelow(int64_t n);

// Blocks the calling background task for `seconds`.
void sleepFor(double seconds);

// Test hooks: replace the clock, the random source or the background tasks' sleep;
// nullptr restores the real one. Plain function pointers, so that nothing here is
// destroyed at exit under a task.
void setClock(double (*clock)());
void setRandom(double (*uniform01)());
void setSleeper(void (*sleeper)(double seconds));

// Runs f with a temporary NUL-terminated heap copy of s, released when f returns or
// throws. Every string reaches a native operation this way.
void ct(const std::string& s, const std::function<void(const char*)>& f);
