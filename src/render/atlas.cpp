// atlas: PNG bytes to a premultiplied BGRA sprite sheet, once per picture.
#include "render/atlas.h"

#include <stb/stb_image.h>

#include <climits>

namespace {

// The side from the PNG header alone, or 0 when the header is unreadable or the
// picture is not an acceptable square.
int acceptedSide(const stbi_uc* bytes, int length) {
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) return 0;
  if (width != height || width < minAtlasSide || width > maxAtlasSide || width % 2 != 0) return 0;
  return width;
}

}  // namespace

std::shared_ptr<const Atlas> atlas(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return nullptr;
  const auto* in = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int side = acceptedSide(in, length);
  if (side == 0) return nullptr;

  // Any colour type and depth comes out as 8-bit straight RGBA.
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(in, length, &width, &height, &channels, 4);
  if (rgba == nullptr) return nullptr;
  if (width != side || height != side) {
    stbi_image_free(rgba);
    return nullptr;
  }

  auto sheet = std::make_shared<Atlas>();
  sheet->side = side;
  sheet->data.resize(static_cast<size_t>(side) * side * 4);
  uint8_t* out = sheet->data.data();
  for (size_t i = 0; i < sheet->data.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    // Premultiply, rounded to nearest, and reorder red-green-blue to blue-green-red.
    out[i + 0] = static_cast<uint8_t>((rgba[i + 2] * alpha + 127) / 255);
    out[i + 1] = static_cast<uint8_t>((rgba[i + 1] * alpha + 127) / 255);
    out[i + 2] = static_cast<uint8_t>((rgba[i + 0] * alpha + 127) / 255);
    out[i + 3] = static_cast<uint8_t>(alpha);
  }
  stbi_image_free(rgba);
  return sheet;
}
