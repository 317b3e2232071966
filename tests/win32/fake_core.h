// A recording stand-in for the pet core: the three callbacks the shell calls record
// what they were given, and tests hook in what the core would do in reply.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct EventCall {
  int32_t slot, kind, a, b;
  bool operator==(const EventCall&) const = default;
};

struct FakeCore {
  std::vector<EventCall> events;
  std::vector<int32_t> picks;
  int ticks = 0;
  // Optional behaviour, run after the call has been recorded.
  std::function<void()> onTick;
  std::function<void(const EventCall&)> onEvent;
  std::function<void(int32_t id)> onPick;

  void reset() { *this = FakeCore{}; }
};

extern FakeCore core;
