#include "native/win32/scale.h"

void shrink(const uint8_t* pixels, int32_t src, int32_t side, uint8_t* dst, int32_t dstWidth,
            int32_t left, int32_t top) {
  const int64_t rowBytes = int64_t{src} * 4;
  for (int32_t i = 0; i < side; ++i) {
    const int64_t sy = int64_t{i} * src / side;
    const uint8_t* upper = pixels + sy * rowBytes;
    const uint8_t* lower = upper + rowBytes;
    uint8_t* out = dst + (int64_t{top + i} * dstWidth + left) * 4;
    for (int32_t j = 0; j < side; ++j, out += 4) {
      const int64_t sx = int64_t{j} * src / side * 4;
      const uint8_t* a = upper + sx;
      const uint8_t* c = lower + sx;
      for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>((a[k] + a[k + 4] + c[k] + c[k + 4] + 2) / 4);
    }
  }
}
