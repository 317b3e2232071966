// Stand-ins for the roster file and placement while those are built elsewhere; test
// code only. They follow the documented behaviour closely enough for the menu's tests:
// save writes dataDir/team.json, the pet object form round-trips every persisted field,
// add and gather place pets as the real ones do.
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "main/clock.h"
#include "main/placement.h"
#include "main/state.h"
#include "main/team.h"

using nlohmann::ordered_json;

namespace {

ordered_json toJson(const Pet& p) {
  return ordered_json{{"ID", p.ID},           {"Title", p.Title},     {"Hash", p.Hash},
                      {"X", p.X},             {"Y", p.Y},             {"Size", p.Size},
                      {"Edge", p.Edge},       {"Suit", p.Suit},       {"Walk", p.Walk},
                      {"Voice", p.Voice},     {"Top", p.Top},         {"Sleep", p.Sleep},
                      {"Adopted", p.Adopted}, {"Moves", p.Moves},     {"Defaults", p.Defaults},
                      {"Clothes", p.Clothes}, {"Orders", p.Orders}};
}

}  // namespace

std::string encodePet(const Pet& pet) { return toJson(pet).dump(); }

std::optional<Pet> decodePet(std::string_view json) {
  auto j = ordered_json::parse(json, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Pet p;
  try {
    j.at("ID").get_to(p.ID);
    j.at("Title").get_to(p.Title);
    j.at("Hash").get_to(p.Hash);
    j.at("X").get_to(p.X);
    j.at("Y").get_to(p.Y);
    j.at("Size").get_to(p.Size);
    j.at("Edge").get_to(p.Edge);
    j.at("Suit").get_to(p.Suit);
    j.at("Walk").get_to(p.Walk);
    j.at("Voice").get_to(p.Voice);
    j.at("Top").get_to(p.Top);
    j.at("Sleep").get_to(p.Sleep);
    j.at("Adopted").get_to(p.Adopted);
    j.at("Moves").get_to(p.Moves);
    j.at("Defaults").get_to(p.Defaults);
    j.at("Clothes").get_to(p.Clothes);
    j.at("Orders").get_to(p.Orders);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return p;
}

void save() {
  if (headless) return;
  ordered_json slots = ordered_json::array();
  for (const auto& p : roster) slots.push_back(p ? toJson(*p) : ordered_json());
  std::ofstream(dataDir / "team.json") << slots.dump();
}

void add(PetRef p) {
  size_t free = 0;
  while (free < roster.size() && roster[free]) ++free;
  if (free == roster.size()) {
    roster[0]->say("最多同时显示 6 只哦", 0, true);
    return;
  }
  double best = -1;
  for (int64_t c = 0; c < 24; ++c) {
    int64_t x = c * (screenW - p->Size) / 23;
    for (int64_t y : {screenH - p->Size, int64_t{0}}) {
      double d = static_cast<double>(screenW);
      for (const auto& o : roster)
        if (o) d = std::min(d, std::hypot(double(x - o->X), double(y - o->Y)));
      d = std::min(d, double(p->Size + 45));
      if (y > 0) d += 35;
      if (d > best) {
        best = d;
        p->X = x;
        p->Y = y;
      }
    }
  }
  p->Edge = p->Y == 0 ? 2 : 0;
  p->wait = now() + 5;
  p->last = -5;
  roster[free] = std::move(p);
}

void gather() {
  int64_t x = screenW - 22, y = screenH, row = 0;
  for (const auto& p : roster) {
    if (!p) continue;
    if (x < p->Size) {
      x = screenW - 22;
      y = y - row - 14;
      row = 0;
    }
    p->X = x - p->Size;
    p->Y = y - p->Size;
    p->Edge = 0;
    p->clamp();
    p->wait = now() + 8;
    p->last = -2;
    x = x - p->Size - 14;
    row = std::max(row, p->Size);
  }
}
