// Temporary stand-ins until the renderer lands.
#include <cstring>

#include "native/tovi.h"
#include "render/frame.h"
#include "render/rig.h"
#include "render/snapshot.h"

// Stubs that satisfy the renderer's callers: frame only clears this buffer, loadRig and snapshot
// return fixed results, and paint and blit leave their pixels untouched.
uint8_t frameBuffer[1024 * 1024 * 4];

// size must not exceed 1024, the side the buffer holds.
void frame(const Pet&, int64_t size, int64_t, double) {
  std::memset(frameBuffer, 0, static_cast<size_t>(size * size * 4));
}
std::optional<std::string> loadRig() { return std::nullopt; }
std::optional<std::string> snapshot(const Pet&, const std::filesystem::path&) { return "png"; }
void paint(const float*, const float*, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t) {}
void blit(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, float,
          float, float, float) {}
