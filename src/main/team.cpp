#include "main/team.h"

#include <algorithm>

#include "base/files.h"
#include "base/hex.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "cloud/cloud.h"
#include "main/clock.h"
#include "main/state.h"

namespace fs = std::filesystem;

std::optional<std::string> write(const std::filesystem::path& path, std::string_view data) {
  return replaceFile(dataDir, path, data);
}

namespace {

// An empty list is how the record holds an absent one.
nlohmann::ordered_json listJson(const ActionList& list) {
  if (list.empty()) return nullptr;
  return list;
}

// The persisted fields, always all of them and in this order.
nlohmann::ordered_json petJson(const Pet& p) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["ID"] = p.ID;
  o["Title"] = p.Title;
  o["Hash"] = p.Hash;
  o["X"] = p.X;
  o["Y"] = p.Y;
  o["Size"] = p.Size;
  o["Edge"] = p.Edge;
  o["Suit"] = p.Suit;
  o["Walk"] = p.Walk;
  o["Voice"] = p.Voice;
  o["Top"] = p.Top;
  o["Sleep"] = p.Sleep;
  o["Adopted"] = p.Adopted;
  o["Moves"] = listJson(p.Moves);
  o["Defaults"] = listJson(p.Defaults);
  // std::map keeps both maps sorted by key.
  nlohmann::ordered_json clothes = nlohmann::ordered_json::object();
  for (const auto& [id, suit] : p.Clothes) clothes[id] = suit;
  nlohmann::ordered_json orders = nlohmann::ordered_json::object();
  // Each remembered order is an array, also an empty one.
  for (const auto& [id, moves] : p.Orders) orders[id] = moves;
  o["Clothes"] = std::move(clothes);
  o["Orders"] = std::move(orders);
  return o;
}

bool decodePetObject(const Json& obj, Pet& p) {
  return obj.is_object() && field(obj, "ID", p.ID) && field(obj, "Title", p.Title) &&
         field(obj, "Hash", p.Hash) && field(obj, "X", p.X) && field(obj, "Y", p.Y) &&
         field(obj, "Size", p.Size) && field(obj, "Edge", p.Edge) && field(obj, "Suit", p.Suit) &&
         field(obj, "Walk", p.Walk) && field(obj, "Voice", p.Voice) && field(obj, "Top", p.Top) &&
         field(obj, "Sleep", p.Sleep) && field(obj, "Adopted", p.Adopted) &&
         field(obj, "Moves", p.Moves) && field(obj, "Defaults", p.Defaults) &&
         field(obj, "Clothes", p.Clothes) && field(obj, "Orders", p.Orders);
}

std::filesystem::path teamFile() { return dataDir / fromUtf8("team.json"); }
std::filesystem::path keptFile() { return dataDir / fromUtf8("team.json.bad"); }

// A team.json that could not be read is kept beside it before the first save replaces
// it: its bytes, or, when even they could not be read, the file itself.
struct Unreadable {
  bool pending = false;
  std::optional<std::string> content;
};
Unreadable unreadable;

// False when the unreadable file could not be kept; the save then waits.
bool keepUnreadable() {
  if (!unreadable.pending) return true;
  std::error_code ec;
  if (unreadable.content) {
    if (write(keptFile(), *unreadable.content)) return false;
  } else if (fs::rename(teamFile(), keptFile(), ec); ec && fs::exists(teamFile(), ec)) {
    return false;
  }
  unreadable = {};
  return true;
}

}  // namespace

std::optional<Slots> decodeRoster(std::string_view text) {
  auto doc = parseJson(text);
  if (!doc) return std::nullopt;
  Slots slots{};
  if (doc->is_null()) return slots;
  if (!doc->is_array()) return std::nullopt;
  for (size_t k = 0; k < std::min(slots.size(), doc->size()); ++k) {
    const Json& element = (*doc)[k];
    if (element.is_null()) continue;
    auto p = std::make_shared<Pet>();
    if (!decodePetObject(element, *p)) return std::nullopt;
    slots[k] = p;
  }
  return slots;
}

std::string encodeRoster(const Slots& slots) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& p : slots) all.push_back(p ? petJson(*p) : nullptr);
  return encodeJson(all);
}

void repairRoster(Slots& slots) {
  for (auto& p : slots) {
    if (!p) continue;
    p->clean();
    p->wait = now() + 5;
    p->last = -2;
    if (index(p->ID) != -1) continue;
    if (isID(p->ID)) p->pic = cachePic(p->ID, p->Hash);
    // A custom pet without its picture cannot be shown, and an unknown id is no pet.
    if (!p->pic) p = nullptr;
  }
  if (!slots[0]) {
    auto p = newPet("toast");
    p->X = screenW - 240;
    p->Y = screenH - 176;
    p->clamp();
    slots[0] = p;
  }
}

void save() {
  if (headless) return;
  // A failed save leaves the previous file in place; the next save tries again.
  if (keepUnreadable()) write(teamFile(), encodeRoster(roster));
}

void read() {
  std::error_code ec;
  const auto content = readFile(teamFile());
  auto slots = decodeRoster(content.value_or(""));
  unreadable = {};
  // An empty or missing file holds nothing worth keeping.
  if (!slots && (content ? !content->empty() : fs::is_regular_file(teamFile(), ec)))
    unreadable = {true, content};
  roster = slots.value_or(Slots{});
  repairRoster(roster);
}

std::string encodePet(const Pet& pet) { return encodeJson(petJson(pet)); }

std::optional<Pet> decodePet(std::string_view json) {
  auto doc = parseJson(json);
  if (!doc) return std::nullopt;
  Pet p;
  if (!decodePetObject(*doc, p)) return std::nullopt;
  return p;
}
