#include "render/png.h"

#include <stb/stb_image_write.h>

#include <vector>

namespace {

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

// Undoes the premultiplication, rounded to nearest: PNG stores straight alpha, and
// writing premultiplied colour would darken every translucent pixel.
uint8_t straight(uint8_t colour, uint8_t alpha) {
  if (alpha == 0) return 0;
  unsigned value = (colour * 255u + alpha / 2u) / alpha;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

}  // namespace

std::optional<std::string> encodePng(const uint8_t* bgra, int32_t side) {
  if (side <= 0) return std::nullopt;
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint8_t alpha = bgra[i + 3];
    rgba[i + 0] = straight(bgra[i + 2], alpha);
    rgba[i + 1] = straight(bgra[i + 1], alpha);
    rgba[i + 2] = straight(bgra[i + 0], alpha);
    rgba[i + 3] = alpha;
  }
  std::string png;
  if (!stbi_write_png_to_func(append, &png, side, side, 4, rgba.data(), side * 4)) return std::nullopt;
  return png;
}
