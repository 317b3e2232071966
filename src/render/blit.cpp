// blit: one cell of a sprite sheet into the frame, nearest neighbour, through an
// inverse 2 x 2 transform. Pixels the cell does not cover are left as they are.
#include <cstring>

#include "native/tovi.h"

void blit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels, int32_t size,
          int32_t span, int32_t cx, int32_t cy, float a, float b, float c, float d) {
  if (size <= 0) return;
  const int32_t half = sheetWidth / 2;
  const int32_t firstCol = (cell % 2) * half;
  const int32_t firstRow = (cell / 2) * half;
  const float spanF = static_cast<float>(span);
  const float halfF = static_cast<float>(half);
  for (int32_t row = 0; row < size; ++row) {
    const float dy = static_cast<float>(row - cy);
    uint8_t* out = pixels + static_cast<size_t>(row) * size * 4;
    for (int32_t col = 0; col < size; ++col) {
      const float dx = static_cast<float>(col - cx);
      const float u = ((a * dx + b * dy) / spanF + 0.5f) * halfF;
      const float v = ((c * dx + d * dy) / spanF + 0.5f) * halfF;
      // trunc(u) lies in [0, half) exactly when u lies in (-1, half): truncation
      // toward zero folds (-1, 0) onto the first column. Testing before converting
      // keeps far-off positions from overflowing the conversion.
      if (!(u > -1.0f && u < halfF && v > -1.0f && v < halfF)) continue;
      const int32_t su = static_cast<int32_t>(u) + firstCol;
      const int32_t sv = static_cast<int32_t>(v) + firstRow;
      std::memcpy(out + static_cast<size_t>(col) * 4,
                  sheet + (static_cast<size_t>(sv) * sheetWidth + su) * 4, 4);
    }
  }
}
