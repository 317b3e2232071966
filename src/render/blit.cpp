// blit: one cell of a sprite sheet into the frame, nearest neighbour, through an
// inverse 2 x 2 transform. Pixels the cell does not cover are left as they are.
//
// Four pixels of a row at a time: each lane does the same single-precision steps, in
// the same order, as the one-pixel formula, so the picture is the same bit for bit.
#include <emmintrin.h>

#include <cstring>

#include "native/tovi.h"

namespace {

struct Cell {
  const uint8_t* sheet;
  int32_t sheetWidth, firstCol, firstRow;
  float a, c, spanF, halfF;
};

// The sheet position of the pixel dx to the right of the centre, from bDy = b * dy and
// dDy = d * dy of its row; false when the cell does not cover it.
// trunc(u) lies in [0, half) exactly when u lies in (-1, half): truncation toward zero
// folds (-1, 0) onto the first column. Testing before converting keeps far-off
// positions from overflowing the conversion.
inline bool sample(const Cell& k, float dx, float bDy, float dDy, int32_t& su, int32_t& sv) {
  const float u = ((k.a * dx + bDy) / k.spanF + 0.5f) * k.halfF;
  const float v = ((k.c * dx + dDy) / k.spanF + 0.5f) * k.halfF;
  if (!(u > -1.0f && u < k.halfF && v > -1.0f && v < k.halfF)) return false;
  su = static_cast<int32_t>(u) + k.firstCol;
  sv = static_cast<int32_t>(v) + k.firstRow;
  return true;
}

inline void copy(const Cell& k, uint8_t* to, int32_t su, int32_t sv) {
  std::memcpy(to, k.sheet + (static_cast<size_t>(sv) * k.sheetWidth + su) * 4, 4);
}

}  // namespace

void blit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels, int32_t size,
          int32_t span, int32_t cx, int32_t cy, float a, float b, float c, float d) {
  if (size <= 0) return;
  const int32_t half = sheetWidth / 2;
  const Cell k{sheet, sheetWidth, (cell % 2) * half, (cell / 2) * half, a, c,
               static_cast<float>(span), static_cast<float>(half)};
  const __m128 va = _mm_set1_ps(a), vc = _mm_set1_ps(c), vSpan = _mm_set1_ps(k.spanF);
  const __m128 vHalf = _mm_set1_ps(k.halfF), vPoint5 = _mm_set1_ps(0.5f);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  const __m128i offsets = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i firstCol = _mm_set1_epi32(k.firstCol), firstRow = _mm_set1_epi32(k.firstRow);
  // The offsets from the centre are single-precision differences, so a centre far off
  // the frame cannot overflow an integer.
  const float cxF = static_cast<float>(cx), cyF = static_cast<float>(cy);
  const __m128 vcx = _mm_set1_ps(cxF);
  for (int32_t row = 0; row < size; ++row) {
    const float dy = static_cast<float>(row) - cyF;
    const float bDy = b * dy, dDy = d * dy;
    const __m128 vbDy = _mm_set1_ps(bDy), vdDy = _mm_set1_ps(dDy);
    uint8_t* out = pixels + static_cast<size_t>(row) * size * 4;
    int32_t col = 0;
    for (; col + 3 < size; col += 4) {
      const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(col), offsets)), vcx);
      const __m128 u = _mm_mul_ps(
          _mm_add_ps(_mm_div_ps(_mm_add_ps(_mm_mul_ps(va, dx), vbDy), vSpan), vPoint5), vHalf);
      const __m128 v = _mm_mul_ps(
          _mm_add_ps(_mm_div_ps(_mm_add_ps(_mm_mul_ps(vc, dx), vdDy), vSpan), vPoint5), vHalf);
      const __m128 inside =
          _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(u, minusOne), _mm_cmplt_ps(u, vHalf)),
                     _mm_and_ps(_mm_cmpgt_ps(v, minusOne), _mm_cmplt_ps(v, vHalf)));
      const int mask = _mm_movemask_ps(inside);
      if (mask == 0) continue;
      // Converted only where covered, as above; other lanes are never read.
      alignas(16) int32_t su[4], sv[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(su),
                      _mm_add_epi32(_mm_cvttps_epi32(_mm_and_ps(u, inside)), firstCol));
      _mm_store_si128(reinterpret_cast<__m128i*>(sv),
                      _mm_add_epi32(_mm_cvttps_epi32(_mm_and_ps(v, inside)), firstRow));
      for (int lane = 0; lane < 4; ++lane)
        if (mask & (1 << lane)) copy(k, out + static_cast<size_t>(col + lane) * 4, su[lane], sv[lane]);
    }
    for (; col < size; ++col) {
      int32_t su, sv;
      if (sample(k, static_cast<float>(col) - cxF, bDy, dDy, su, sv))
        copy(k, out + static_cast<size_t>(col) * 4, su, sv);
    }
  }
}
