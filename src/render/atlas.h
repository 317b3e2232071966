// A decoded sprite sheet: a square picture of four cells, premultiplied BGRA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Atlas {
  int64_t side = 0;           // width and height in pixels: even, 128 to 1536
  std::vector<uint8_t> data;  // side * side * 4 bytes, blue, green, red, alpha
};

// Smallest and largest accepted picture side.
inline constexpr int64_t minAtlasSide = 128;
inline constexpr int64_t maxAtlasSide = 1536;

// Decodes a square PNG of any colour type and depth into a sheet; nothing when the
// bytes are not such a picture or its side is odd or out of range. Safe to call from
// a background task.
std::shared_ptr<const Atlas> atlas(std::string_view bytes);
