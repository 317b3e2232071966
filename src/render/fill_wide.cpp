// The triangle stage on eight lanes, for processors with AVX2: the same scan as
// fill.cpp, compiled for the wider instruction set. Only the functions defined below
// the target pragma use it, and paint calls them only when the processor has it.
// Fused multiply-add stays off, as everywhere in the renderer, so each lane gives
// the same bits as the four-lane path.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "render/raster.h"
#include "render/triangle.h"

// GCC takes the instruction set as a pragma; clang as an attribute of every function.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "render/scan.h"

namespace raster {
namespace {

struct Wide {
  static constexpr int32_t width = 8, columns = 8, rows = 1;
  using F = __m256;
  using I = __m256i;

  static F all(float f) { return _mm256_set1_ps(f); }
  static I allI(int32_t i) { return _mm256_set1_epi32(i); }
  static I offsets() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static I addI(I a, I b) { return _mm256_add_epi32(a, b); }
  static F lessI(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, a)); }
  static F toFloat(I a) { return _mm256_cvtepi32_ps(a); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  // minps semantics: the second operand when either is NaN, as in the four-lane path.
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  // Ordered comparisons: false when either side is NaN, like cmpltps and cmpleps.
  static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static F notLess(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
  static F orF(F a, F b) { return _mm256_or_ps(a, b); }
  static F andNot(F a, F b) { return _mm256_andnot_ps(a, b); }
  static int bits(F a) { return _mm256_movemask_ps(a); }
  static F andF(F a, F b) { return _mm256_and_ps(a, b); }
  static F columnsAt(const float* p) { return _mm256_loadu_ps(p); }
  static F load(const float* p, int32_t, bool) { return _mm256_loadu_ps(p); }
  static void store(float* p, F a) { _mm256_storeu_ps(p, a); }
  static void store(float* p, int32_t, bool, F a) { _mm256_storeu_ps(p, a); }
  static F select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
  static I truncate(F a) { return _mm256_cvttps_epi32(a); }
  static I orI(I a, I b) { return _mm256_or_si256(a, b); }
  template <int n>
  static I shiftLeft(I a) {
    return _mm256_slli_epi32(a, n);
  }
  static I loadI(const uint8_t* p, int32_t, bool) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void storeI(uint8_t* p, int32_t, bool, I a) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
  }
  static I selectI(F mask, I a, I b) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), mask));
  }

  // ((9 * c + k) * 6554) >> 16 for the colour bytes of four pixels widened to 16 bits;
  // the alpha word passes through.
  static I tint(I pixels) {
    const I nine = _mm256_setr_epi16(9, 9, 9, 1, 9, 9, 9, 1, 9, 9, 9, 1, 9, 9, 9, 1);
    const I toward = _mm256_setr_epi16(255, 241, 174, 0, 255, 241, 174, 0, 255, 241, 174, 0,
                                       255, 241, 174, 0);
    const I scale = _mm256_setr_epi16(6554, 6554, 6554, 0, 6554, 6554, 6554, 0, 6554, 6554,
                                      6554, 0, 6554, 6554, 6554, 0);
    const I alpha = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    I tinted =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(pixels, nine), toward), scale);
    return _mm256_or_si256(_mm256_andnot_si256(alpha, tinted), _mm256_and_si256(alpha, pixels));
  }
  // Unpacking and packing both work within each 128-bit half, so the pixels come back
  // in their places.
  static I glass(I old) {
    const I zero = _mm256_setzero_si256();
    I over = _mm256_packus_epi16(tint(_mm256_unpacklo_epi8(old, zero)),
                                 tint(_mm256_unpackhi_epi8(old, zero)));
    const I faint = _mm256_set1_epi32(0x321B272D);
    I empty = _mm256_cmpeq_epi32(_mm256_srli_epi32(old, 24), zero);
    return _mm256_or_si256(_mm256_and_si256(empty, faint), _mm256_andnot_si256(empty, over));
  }
};

// Two rows of four pixels: the low half of each vector is the first row. When the
// second row lies outside the box its lanes are masked off, and nothing of that row
// is read or written.
struct Pair : Wide {
  static constexpr int32_t columns = 4, rows = 2;

  static I offsets() { return _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3); }
  static F pair(float first, float second) {
    return _mm256_set_m128(_mm_set1_ps(second), _mm_set1_ps(first));
  }
  static F firstRowOnly(bool only) {
    return _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, only ? 0 : -1, only ? 0 : -1,
                                                 only ? 0 : -1, only ? 0 : -1));
  }
  static F columnsAt(const float* p) { return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p)); }
  static F load(const float* p, int32_t stride, bool second) {
    return _mm256_loadu2_m128(second ? p + stride : p, p);
  }
  static void store(float* p, int32_t stride, bool second, F a) {
    _mm_storeu_ps(p, _mm256_castps256_ps128(a));
    if (second) _mm_storeu_ps(p + stride, _mm256_extractf128_ps(a, 1));
  }
  static I loadI(const uint8_t* p, int32_t stride, bool second) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second ? p + stride : p),
                               reinterpret_cast<const __m128i*>(p));
  }
  static void storeI(uint8_t* p, int32_t stride, bool second, I a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(a));
    if (second)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(a, 1));
  }
};

}  // namespace

void fillOpaqueWide(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t colour,
                    const Target& target) {
  fillWith<Wide, Pair, false>(v, i0, i1, i2, colour, target);
}

void fillGlassWide(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2,
                   const Target& target) {
  fillWith<Wide, Pair, true>(v, i0, i1, i2, 0, target);
}

}  // namespace raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
