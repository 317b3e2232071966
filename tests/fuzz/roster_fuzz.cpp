// The roster file: any bytes read as team.json give a roster of valid pets, and what is
// saved from it reads back and saves again to the same bytes.
#include <string_view>

#include "base/utf8.h"
#include "main/pet.h"
#include "main/state.h"
#include "main/team.h"
#include "require.h"

namespace {

bool wellFormed(const std::string& s) { return fixUtf8(s) == s; }

void requireValid(const Slots& slots) {
  require(slots[0] != nullptr);
  for (const auto& p : slots) {
    if (!p) continue;
    require(index(p->ID) != -1 || p->pic);
    require(p->Size >= 96 && p->Size <= 320 && p->Edge >= 0 && p->Edge <= 3 && p->Suit >= 0 && p->Suit <= 8);
    require(valid(p->Moves) && valid(p->Defaults));
    require(p->Title.size() <= 100);
    require(p->X >= 0 && p->Y >= 0 && (p->X == 0 || p->X + p->Size <= screenW) &&
            (p->Y == 0 || p->Y + p->Size <= screenH));
    require(wellFormed(p->ID) && wellFormed(p->Title) && wellFormed(p->Hash));
    for (const auto& [id, suit] : p->Clothes) require(wellFormed(id));
    for (const auto& [id, moves] : p->Orders) require(wellFormed(id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nothing is cached in this empty directory, so custom pets find no picture.
  static const bool ready = [] {
    screenW = 1920;
    screenH = 1040;
    dataDir = "/nonexistent/tovi-fuzz";
    return true;
  }();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  decodePet(text);  // the menu's copy reads one pet object the same way

  // An unreadable file gives the default main pet alone, which the unit tests cover.
  auto decoded = decodeRoster(text);
  if (!decoded) return 0;
  Slots slots = *decoded;
  repairRoster(slots);
  requireValid(slots);
  const std::string saved = encodeRoster(slots);
  auto again = decodeRoster(saved);
  require(again.has_value());
  repairRoster(*again);
  requireValid(*again);
  require(encodeRoster(*again) == saved);
  return 0;
}
