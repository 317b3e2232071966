// Temporary stand-in until the roster file lands.
#include "main/team.h"

#include "main/clock.h"
#include "main/state.h"

std::optional<std::string> write(const std::filesystem::path&, std::string_view) { return "unsupported"; }
void save() {}
void read() {
  // Only an empty slot 0 is filled, so a repeated call keeps the pet already there.
  if (!roster[0]) {
    roster[0] = newPet("toast");
    // Measured back from the right edge: a 1920-pixel width gives 1680.
    roster[0]->X = screenW - 240;
    roster[0]->Y = screenH - 176;
    roster[0]->clamp();
  }
}
std::string encodePet(const Pet&) { return {}; }
std::optional<Pet> decodePet(std::string_view) { return std::nullopt; }
