/*
 * Holds the roster and keeps a pet's fields within their limits. newPet and change fill in raw
 * values and then run clean(), which repairs them and ends with clamp(), since the position limits
 * depend on the repaired Size.
 */
#include "main/pet.h"

#include <algorithm>
#include <array>

#include "cloud/asset.h"
#include "main/catalogue.h"
#include "main/clock.h"
#include "main/state.h"

std::array<PetRef, 6> roster;

PetRef newPet(const std::string& id) {
  auto p = std::make_shared<Pet>();
  p->ID = id;
  p->Size = 176;
  p->Walk = p->Voice = p->Top = true;
  p->wait = now() + 6;
  p->clean();
  return p;
}

// Accepts distinct actions from 1 to 8: {3, 1} passes, {1, 1} and {0} do not. The range test
// stands before seen[m], so the array is not indexed out of bounds.
bool valid(const ActionList& list) {
  if (list.empty()) return false;
  std::array<bool, 9> seen{};
  for (int64_t m : list) {
    if (m < 1 || m > 8 || seen[m]) return false;
    seen[m] = true;
  }
  return true;
}

int64_t index(const std::string& id) {
  for (size_t i = 0; i < petIds.size(); ++i)
    if (petIds[i] == id) return static_cast<int64_t>(i);
  return -1;
}

int64_t count() {
  return std::count_if(roster.begin(), roster.end(), [](const PetRef& p) { return p != nullptr; });
}

void Pet::clean() {
  Size = std::clamp<int64_t>(Size, 96, 320);
  Edge = std::clamp<int64_t>(Edge, 0, 3);
  Suit = std::clamp<int64_t>(Suit, 0, 8);
  // Defaults is repaired first because Moves falls back to it.
  if (!valid(Defaults)) Defaults = {1, 2, 3, 4};
  if (!valid(Moves)) Moves = Defaults;
  if (int64_t i = index(ID); i != -1) {
    std::string_view title = petTitles[i];
    Title = std::string(title.substr(0, title.find(' ')));
  }
  if (Title.size() > 100) Title = "定制伙伴";
  clamp();
}

void Pet::clamp() {
  // With screenW 1920 and Size 176, X ends between 0 and 1744. The outer max wins when the pet is
  // wider than the screen, which puts it at 0.
  X = std::max<int64_t>(0, std::min(X, screenW - Size));
  Y = std::max<int64_t>(0, std::min(Y, screenH - Size));
}

void Pet::say(const std::string& line, int64_t act, bool force) {
  if (force || Voice) {
    text = line;
    until = now() + 3.4;
  }
  // The action plays and wakes the pet even when Voice is off and the line is dropped.
  if (act > 0) {
    action = act;
    started = now();
    Sleep = false;
  }
  last = -2;
}

void Pet::change(const std::string& id, const Asset* asset) {
  // Stored under the old ID before it is overwritten, so changing back restores the outfit and
  // order.
  Clothes[ID] = Suit;
  Orders[ID] = Moves;
  ID = id;
  pic = nullptr;
  Hash.clear();
  Title.clear();
  Adopted = false;
  Defaults.clear();
  auto worn = Clothes.find(id);
  Suit = worn == Clothes.end() ? 0 : worn->second;
  seq = 0;
  auto order = Orders.find(id);
  // An empty list is not valid, so clean() below replaces it with the new Defaults.
  Moves = order == Orders.end() ? ActionList{} : order->second;
  if (asset) {
    pic = asset->pic;
    Hash = asset->hash;
    Title = asset->name;
    Defaults = asset->steps;
    Adopted = asset->adopted;
  }
  clean();
  say("我来陪你啦！", 1, false);
}
