// The Pet record, the six-slot roster and the helpers that keep a pet's invariants.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Atlas;
struct Asset;

using ActionList = std::vector<int64_t>;

struct Pet {
  // Persisted in team.json under exactly these names, in this order.
  std::string ID;
  std::string Title;
  std::string Hash;
  int64_t X = 0;
  int64_t Y = 0;
  int64_t Size = 0;
  int64_t Edge = 0;
  int64_t Suit = 0;
  bool Walk = false;
  bool Voice = false;
  bool Top = false;
  bool Sleep = false;
  bool Adopted = false;
  ActionList Moves;
  ActionList Defaults;
  std::map<std::string, int64_t> Clothes;
  std::map<std::string, ActionList> Orders;

  // In memory only.
  int64_t action = 0;
  int64_t seq = 0;
  int64_t mx = 0, my = 0;
  int64_t x0 = 0, y0 = 0;
  double started = 0;
  double until = 0;
  double last = 0;
  double gaze = 0;
  double wait = 0;
  double focus = 0;
  std::string text;
  bool down = false;
  bool moved = false;
  bool walking = false;
  std::shared_ptr<const Atlas> pic;

  void clean();
  void clamp();
  void say(const std::string& line, int64_t act, bool force);
  void change(const std::string& id, const Asset* asset);
  void move();  // one patrol step (placement.cpp)
};

using PetRef = std::shared_ptr<Pet>;

// Slot 0 is the main pet; the slot number is also the pet's window number. The roster
// shares ownership, so a pet taken out of its slot by a menu command stays alive until
// the pointer handler that opened the menu has returned.
extern std::array<PetRef, 6> roster;

PetRef newPet(const std::string& id);
bool valid(const ActionList& list);
int64_t index(const std::string& id);  // position in petIds, or -1
int64_t count();                       // occupied roster slots
