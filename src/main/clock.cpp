/*
 * Supplies time, random numbers and sleep through three function pointers, each falling back to
 * the real source while it is null, and lends strings to C-style callbacks. Readings of the real
 * clock count from clockStart, so they can be compared with each other but not with the time of
 * day.
 */
#include "main/clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

const auto clockStart = std::chrono::steady_clock::now();

double realNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
}

double realRandom() {
  static std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

double (*clockSource)() = nullptr;
double (*randomSource)() = nullptr;
void (*sleepHook)(double) = nullptr;

}  // namespace

double now() { return clockSource ? clockSource() : realNow(); }

double random01() { return randomSource ? randomSource() : realRandom(); }

int64_t randomBelow(int64_t n) {
  auto i = static_cast<int64_t>(random01() * static_cast<double>(n));
  // Keeps the result below n even if the draw is 1.0 or the product rounds up: n = 3 would give 3,
  // which becomes 2.
  return i < n ? i : n - 1;
}

void sleepFor(double seconds) {
  if (sleepHook)
    sleepHook(seconds);
  else
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setClock(double (*clock)()) { clockSource = clock; }
void setRandom(double (*uniform01)()) { randomSource = uniform01; }
void setSleeper(void (*sleeper)(double)) { sleepHook = sleeper; }

void ct(const std::string& s, const std::function<void(const char*)>& f) {
  struct Copy {
    char* text;
    ~Copy() { std::free(text); }
  } copy{static_cast<char*>(std::malloc(s.size() + 1))};
  // Without memory f is not called at all, and the caller is not told.
  if (!copy.text) return;
  std::memcpy(copy.text, s.data(), s.size());
  copy.text[s.size()] = '\0';
  f(copy.text);
}
