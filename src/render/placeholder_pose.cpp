// Temporary stand-ins until the rig and the pose land.
#include <cstring>

#include "render/frame.h"
#include "render/rig.h"

uint8_t frameBuffer[1024 * 1024 * 4];

void frame(const Pet&, int64_t size, int64_t, double) {
  std::memset(frameBuffer, 0, static_cast<size_t>(size * size * 4));
}
std::optional<std::string> loadRig() { return std::nullopt; }
