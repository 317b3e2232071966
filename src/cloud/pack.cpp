/*
 * Checks a tuning pack as a whole and swaps it in as the live table. Saved and downloaded bytes
 * take the same path through readPack, so a file on disk gets no easier treatment than one from
 * the network. The catalogue task only downloads; replacing the table is posted to the UI thread.
 */
#include "cloud/pack.h"

#include <optional>
#include <vector>

#include "base/files.h"
#include "base/json_read.h"
#include "cloud/replies.h"
#include "cloud/transport.h"
#include "main/catalogue.h"
#include "main/state.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "render/tuning.h"

// One pack entry; found by the list reader through argument-dependent lookup.
static bool decode(const Json* value, tuning& t) {
  return members(value, bindField("ID", t.ID), bindField("Coat", t.Coat),
                 bindField("Accent", t.Accent), bindField("Tilt", t.Tilt),
                 bindField("Waving", t.Waving), bindField("Ear", t.Ear));
}

namespace {

// A 24-bit colour. Compared unsigned, so that a negative value is out of range too.
bool isColour(int64_t c) { return static_cast<uint64_t>(c) <= 0xFFFFFF; }

// Both ends are included, so an Ear of 0.32 is accepted.
bool within(double v, double low, double high) { return low <= v && v <= high; }

std::optional<std::vector<tuning>> decodePack(std::string_view bytes) {
  std::optional<Json> doc = parseJson(bytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  int64_t version = 0;
  std::vector<tuning> pets;
  if (!field(*doc, "Version", version) || !field(*doc, "Pets", pets)) return std::nullopt;
  if (version != 1 || pets.size() != petIds.size()) return std::nullopt;
  for (size_t i = 0; i < pets.size(); ++i) {
    const tuning& t = pets[i];
    // Entries must follow the order of petIds, so the right ids in another order are refused. The
    // size check above keeps the index valid for both lists.
    if (t.ID != petIds[i] || !isColour(t.Coat) || !isColour(t.Accent) ||
        !within(t.Waving, 0, 0.32) || !within(t.Ear, 0, 0.32) || !within(t.Tilt, -0.32, 0.32))
      return std::nullopt;
  }
  return pets;
}

}  // namespace

bool readPack(std::string_view bytes) {
  std::optional<std::vector<tuning>> pets = decodePack(bytes);
  if (!pets) return false;
  // Reached only once every entry has passed, so the table never holds a mix of old and new
  // entries.
  tunings = std::move(*pets);
  return true;
}

void loadPack() { readPack(readFile(dataDir / fromUtf8(packFile)).value_or("")); }

void installPack(const std::string& bytes) {
  if (readPack(bytes)) write(dataDir / fromUtf8(packFile), bytes);
}

void catalog() {
  startTask([] {
    Result<catalogInfo> info = api<catalogInfo>("catalog", "");
    if (!info) return;
    Result<std::string> pack = remote(info->Assets.Models, packCap);
    if (!pack) return;
    uiQueue().post([bytes = std::move(*pack)] { installPack(bytes); });
  });
}
