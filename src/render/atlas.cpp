// atlas: PNG bytes to a premultiplied BGRA sprite sheet, once per picture.
#include "render/atlas.h"

#include <stb/stb_image.h>

#include <climits>

#include "render/png_check.h"

std::shared_ptr<const Atlas> atlas(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return nullptr;
  const auto header = pngHeader(bytes);
  if (!header || header->width != header->height || header->width < minAtlasSide ||
      header->width > maxAtlasSide || header->width % 2 != 0)
    return nullptr;
  const int64_t side = header->width;
  // The decoder only ever sees a file whose structure and image data have been checked.
  const auto checked = checkPng(bytes);
  if (!checked) return nullptr;

  // Any colour type and depth comes out as 8-bit straight RGBA.
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(checked->data()),
                                        static_cast<int>(checked->size()), &width, &height, &channels, 4);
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
