#include "native/win32/scale.h"

#include <emmintrin.h>

namespace {

constexpr int32_t tableSide = 2048;  // widest image shrunk through the column table

// The plain form, one byte at a time: for images wider than the table.
void shrinkBytes(const uint8_t* pixels, int32_t src, int32_t side, uint8_t* dst, int32_t dstWidth,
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

// The four byte sums of the 2 x 2 source pixels at `upper` and `lower`, in the low four
// 16-bit words.
inline __m128i sum(const uint8_t* upper, const uint8_t* lower) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper));
  const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower));
  const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero));
  return _mm_add_epi16(pairs, _mm_srli_si128(pairs, 8));
}

// (sum + 2) / 4 of each 16-bit byte sum.
inline __m128i rounded(__m128i sums) {
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

// (sum + 2) / 4 of two pixels' sums, packed into their eight bytes.
inline __m128i average(__m128i first, __m128i second) {
  return rounded(_mm_unpacklo_epi64(first, second));
}

// One output pixel from the sums of its 2 x 2 source pixels.
inline void storeOne(uint8_t* out, __m128i sums) {
  const __m128i one = average(sums, _mm_setzero_si128());
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(one, one));
  __builtin_memcpy(out, &bytes, 4);
}

// The exact halving (src = 2 * side), the desktop's usual case: output pixel j reads
// source pixels 2j and 2j + 1, so four outputs come from 32 contiguous bytes of each of
// the two rows, without the column table.
void halve(const uint8_t* pixels, int32_t side, uint8_t* dst, int32_t dstWidth, int32_t left,
           int32_t top) {
  const __m128i zero = _mm_setzero_si128();
  const int64_t rowBytes = int64_t{side} * 8;
  for (int32_t i = 0; i < side; ++i) {
    const uint8_t* upper = pixels + 2 * i * rowBytes;
    const uint8_t* lower = upper + rowBytes;
    uint8_t* out = dst + (int64_t{top + i} * dstWidth + left) * 4;
    int32_t j = 0;
    for (; j + 4 <= side; j += 4, upper += 32, lower += 32, out += 16) {
      // Two source pixels of a row in the two 64-bit halves of a 16-bit vector: adding
      // the rows and then the halves sums each 2 x 2 block.
      __m128i sums[2];
      for (int half = 0; half < 2; ++half) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 16 * half));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 16 * half));
        const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero));
        sums[half] = _mm_add_epi16(_mm_unpacklo_epi64(first, second),
                                   _mm_unpackhi_epi64(first, second));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_packus_epi16(rounded(sums[0]), rounded(sums[1])));
    }
    for (; j < side; ++j, upper += 8, lower += 8, out += 4) storeOne(out, sum(upper, lower));
  }
}

}  // namespace

// Four output pixels at a time: each byte sum is at most 4 * 255 + 2, well within 16 bits,
// so the vector sums are the integer sums of the plain form.
void shrink(const uint8_t* pixels, int32_t src, int32_t side, uint8_t* dst, int32_t dstWidth,
            int32_t left, int32_t top) {
  if (src == 2 * side) return halve(pixels, side, dst, dstWidth, left, top);
  if (side > tableSide) return shrinkBytes(pixels, src, side, dst, dstWidth, left, top);
  int32_t column[tableSide];  // byte offset of each output column's source pixel
  for (int32_t j = 0; j < side; ++j) column[j] = static_cast<int32_t>(int64_t{j} * src / side * 4);
  const int64_t rowBytes = int64_t{src} * 4;
  for (int32_t i = 0; i < side; ++i) {
    const int64_t sy = int64_t{i} * src / side;
    const uint8_t* upper = pixels + sy * rowBytes;
    const uint8_t* lower = upper + rowBytes;
    uint8_t* out = dst + (int64_t{top + i} * dstWidth + left) * 4;
    int32_t j = 0;
    for (; j + 4 <= side; j += 4, out += 16) {
      const __m128i low = average(sum(upper + column[j], lower + column[j]),
                                  sum(upper + column[j + 1], lower + column[j + 1]));
      const __m128i high = average(sum(upper + column[j + 2], lower + column[j + 2]),
                                   sum(upper + column[j + 3], lower + column[j + 3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    }
    for (; j < side; ++j, out += 4) storeOne(out, sum(upper + column[j], lower + column[j]));
  }
}
