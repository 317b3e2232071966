#include "render/png.h"

#include <stb/stb_image_write.h>
#include <zlib.h>

#include <cstdlib>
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

unsigned char* deflateForPng(unsigned char* data, int length, int* outLength, int) {
  if (length < 0) return nullptr;
  uLongf room = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(room));
  if (!out) return nullptr;
  if (compress2(out, &room, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(room);
  return out;
}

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
  // One filter for every row rather than the writer's trial of all five per row: the
  // difference to the left neighbour suits the flat background and the smooth shading
  // alike, at a fraction of the work.
  stbi_write_force_png_filter = 1;
  std::string png;
  if (!stbi_write_png_to_func(append, &png, side, side, 4, rgba.data(), side * 4)) return std::nullopt;
  return png;
}
