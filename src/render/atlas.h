// A decoded sprite sheet: a square picture of four cells, premultiplied BGRA.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Atlas {
  int64_t side = 0;           // width and height in pixels
  std::vector<uint8_t> data;  // side * side * 4 bytes, blue, green, red, alpha
};
