// Temporary stand-ins until the sprite blit and snapshots land.
#include "native/tovi.h"
#include "render/snapshot.h"

std::optional<std::string> snapshot(const Pet&, const std::filesystem::path&) { return "png"; }
void blit(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, float,
          float, float, float) {}
