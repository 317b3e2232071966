// Stand-ins for the roster file while it is built elsewhere; test code only. They
// follow the documented behaviour closely enough for the menu's tests: save writes
// dataDir/team.json and the pet object form round-trips every persisted field.
#include <fstream>
#include <nlohmann/json.hpp>

#include "main/state.h"
#include "main/team.h"

using nlohmann::ordered_json;

namespace {

// The keys must stay the same as those decodePet reads, or a saved pet no longer decodes.
// ordered_json keeps them in the order written here.
ordered_json toJson(const Pet& p) {
  return ordered_json{{"ID", p.ID},
                      {"Title", p.Title},
                      {"Hash", p.Hash},
                      {"X", p.X},
                      {"Y", p.Y},
                      {"Size", p.Size},
                      {"Edge", p.Edge},
                      {"Suit", p.Suit},
                      {"Walk", p.Walk},
                      {"Voice", p.Voice},
                      {"Top", p.Top},
                      {"Sleep", p.Sleep},
                      {"Adopted", p.Adopted},
                      {"Moves", p.Moves},
                      {"Defaults", p.Defaults},
                      {"Clothes", p.Clothes},
                      {"Orders", p.Orders}};
}

}  // namespace

std::string encodePet(const Pet& pet) { return toJson(pet).dump(); }

std::optional<Pet> decodePet(std::string_view json) {
  // The false turns parse exceptions off: malformed text gives a discarded value, which is no
  // object and is refused just like an array or a number.
  auto j = ordered_json::parse(json, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Pet p;
  // at() throws on a missing key and get_to on a type that cannot convert, so one bad field
  // refuses the whole pet. Extra keys are ignored.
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
  // An empty slot becomes null instead of being skipped, so array index and slot number agree: a
  // pet in slot 1 alone starts the array [null, {...}].
  for (const auto& p : roster) slots.push_back(p ? toJson(*p) : ordered_json());
  // The temporary stream closes at the end of the statement, so the file can be read back as soon
  // as save returns.
  std::ofstream(dataDir / "team.json") << slots.dump();
}
