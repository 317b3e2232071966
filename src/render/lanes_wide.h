// The eight lanes of AVX2 for the vertex and the triangle stages, and `Pair`, groups of
// two rows of four. Included only between eight_lanes_begin.h and eight_lanes_end.h;
// each file that includes it gets its own copy (an unnamed namespace), so no function
// compiled here is shared with one compiled for another instruction set.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "render/triangle.h"

namespace raster {
namespace {

// Eight lanes in, then eight out: a run mask of n lanes is the eight from 8 - n on.
alignas(64) constexpr int32_t runMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              0,  0,  0,  0,  0,  0,  0,  0};

struct Wide {
  static constexpr int32_t width = 8, columns = 8, rows = 1;
  using F = __m256;
  using I = __m256i;

  static F all(float f) { return _mm256_set1_ps(f); }
  static I allI(int32_t i) { return _mm256_set1_epi32(i); }
  static I offsets() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static I laneRows() { return _mm256_setzero_si256(); }
  static I addI(I a, I b) { return _mm256_add_epi32(a, b); }
  static F lessI(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, a)); }
  // All ones in the first n lanes (n at least 1), from a table: a load instead of three
  // vector operations.
  static F runMask(int32_t n) {
    return _mm256_loadu_ps(reinterpret_cast<const float*>(runMasks + 8 - std::min(n, 8)));
  }
  static F toFloat(I a) { return _mm256_cvtepi32_ps(a); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  // minps semantics: the second operand when either is NaN, as in the four-lane path.
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  // maxps semantics: the second operand when either is NaN, as in the four-lane path.
  static F max(F a, F b) { return _mm256_max_ps(a, b); }
  static F sqrt(F a) { return _mm256_sqrt_ps(a); }
  // Ordered comparisons: false when either side is NaN, like cmpltps and cmpleps.
  static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static F notLess(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
  static F orF(F a, F b) { return _mm256_or_ps(a, b); }
  static F andNot(F a, F b) { return _mm256_andnot_ps(a, b); }
  static int bits(F a) { return _mm256_movemask_ps(a); }
  static F andF(F a, F b) { return _mm256_and_ps(a, b); }
  static F columnsAt(const float* p) { return _mm256_loadu_ps(p); }
  // The lanes' points, x and y side by side, from p on. Unpacking works within each
  // 128-bit half: the low halves hold lanes 0 to 3, the high halves lanes 4 to 7.
  static void storePoints(float* p, F x, F y) {
    const F low = _mm256_unpacklo_ps(x, y), high = _mm256_unpackhi_ps(x, y);
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
  // The least of the eight lanes, none of them NaN.
  static float least(F a) {
    __m128 m = _mm_min_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    m = _mm_min_ps(m, _mm_movehl_ps(m, m));
    return _mm_cvtss_f32(_mm_min_ss(m, _mm_movehdup_ps(m)));
  }
  // A group of one row: the second pointer, for groups of two rows, is not used.
  static F load(const float* p, const float*) { return _mm256_loadu_ps(p); }
  static void store(float* p, F a) { _mm256_storeu_ps(p, a); }
  static void store(float* p, float*, F a) { _mm256_storeu_ps(p, a); }
  // The blend written out: GCC turns the intrinsic into a test of the mask's sign,
  // which it then works out again with a comparison where it cannot see that every lane
  // of the mask is all ones or all zeros.
  static F select(F mask, F a, F b) {
    F picked;
    asm("vblendvps %3, %2, %1, %0" : "=x"(picked) : "x"(b), "x"(a), "x"(mask));
    return picked;
  }
  static I truncate(F a) { return _mm256_cvttps_epi32(a); }
  static I orI(I a, I b) { return _mm256_or_si256(a, b); }
  template <int n>
  static I shiftLeft(I a) {
    return _mm256_slli_epi32(a, n);
  }
  static I loadI(const uint8_t* p, const uint8_t*) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void storeI(uint8_t* p, uint8_t*, I a) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
  }
  static I selectI(F mask, I a, I b) {
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), mask));
  }
#if defined(RASTER_AVX512)
  // Masked stores: only the lanes set in `mask` are written (see storeDrawn in scan.h).
  static __mmask8 maskOf(F mask) { return _mm256_movepi32_mask(_mm256_castps_si256(mask)); }
  static void storeMasked(float* p, float*, F mask, F a) { _mm256_mask_storeu_ps(p, maskOf(mask), a); }
  static void storeMaskedI(uint8_t* p, uint8_t*, F mask, I a) {
    _mm256_mask_storeu_epi32(p, maskOf(mask), a);
  }
#endif

  // Opaque pixels from their blue, green and red channels, each from 0 to below 2^31:
  // saturated to 32767 on the way to 16 bits and to 255 on the way to bytes, which gives
  // min(255, c) for each. Packing works within each 128-bit half, so a half holds its four
  // pixels as four bytes of blue, then green, red and alpha, which the shuffle puts back
  // pixel by pixel.
  static I packChannels(I blue, I green, I red) {
    const I words = _mm256_packus_epi16(_mm256_packs_epi32(blue, green),
                                        _mm256_packs_epi32(red, _mm256_set1_epi32(255)));
    return _mm256_shuffle_epi8(words, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7,
                                                       11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                                                       14, 3, 7, 11, 15));
  }

  // ((9 * c + k) * 6554) >> 16 for the colour bytes c of four pixels, each paired with
  // its k (`toward`, which unpacking puts beside it): one multiply-add of byte pairs
  // gives 9 * c + k. The alpha byte, paired with 0, comes out as 127 * a, and 127 * 517
  // / 65536 is a little above 1, by too little to move any alpha up to 255: it comes
  // back unchanged.
  static I tint(I withToward) {
    const I times = _mm256_setr_epi8(9, 1, 9, 1, 9, 1, 127, 0, 9, 1, 9, 1, 9, 1, 127, 0, 9, 1, 9, 1,
                                     9, 1, 127, 0, 9, 1, 9, 1, 9, 1, 127, 0);
    const I scale = _mm256_setr_epi16(6554, 6554, 6554, 517, 6554, 6554, 6554, 517, 6554, 6554,
                                      6554, 517, 6554, 6554, 6554, 517);
    return _mm256_mulhi_epu16(_mm256_maddubs_epi16(withToward, times), scale);
  }
  // Unpacking and packing both work within each 128-bit half, so the pixels come back
  // in their places.
  static I glass(I old) {
    const I zero = _mm256_setzero_si256();
    const I toward = _mm256_set1_epi32(0x00AEF1FF);  // 255, 241, 174 and 0 for alpha
    I over = _mm256_packus_epi16(tint(_mm256_unpacklo_epi8(old, toward)),
                                 tint(_mm256_unpackhi_epi8(old, toward)));
    const I faint = _mm256_set1_epi32(0x321B272D);
    const I empty = _mm256_cmpeq_epi32(_mm256_srli_epi32(old, 24), zero);
    return selectI(_mm256_castsi256_ps(empty), faint, over);
  }
};

// Two rows of four pixels: the low half of each vector is the first row. When the
// second row lies outside the box its lanes are masked off, and nothing of that row
// is read or written.
struct Pair : Wide {
  static constexpr int32_t columns = 4, rows = 2;

  static I offsets() { return _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3); }
  static I laneRows() { return _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1); }
  // All ones in the lanes of the first row.
  static F firstRow() {
    return _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0));
  }
  // A group's two rows start at `first` and `second`, each at columns of its own;
  // without a second row (null) nothing of it is written and its lanes repeat the
  // first's.
  static F load(const float* first, const float* second) {
    return _mm256_loadu2_m128(second ? second : first, first);
  }
  static void store(float* first, float* second, F a) {
    _mm_storeu_ps(first, _mm256_castps256_ps128(a));
    if (second) _mm_storeu_ps(second, _mm256_extractf128_ps(a, 1));
  }
  static I loadI(const uint8_t* first, const uint8_t* second) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second ? second : first),
                               reinterpret_cast<const __m128i*>(first));
  }
  static void storeI(uint8_t* first, uint8_t* second, I a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(a));
    if (second)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(a, 1));
  }
#if defined(RASTER_AVX512)
  static void storeMasked(float* first, float* second, F mask, F a) {
    const __mmask8 k = maskOf(mask);
    _mm_mask_storeu_ps(first, k & 0xF, _mm256_castps256_ps128(a));
    if (second) _mm_mask_storeu_ps(second, static_cast<__mmask8>(k >> 4), _mm256_extractf128_ps(a, 1));
  }
  static void storeMaskedI(uint8_t* first, uint8_t* second, F mask, I a) {
    const __mmask8 k = maskOf(mask);
    _mm_mask_storeu_epi32(first, k & 0xF, _mm256_castsi256_si128(a));
    if (second)
      _mm_mask_storeu_epi32(second, static_cast<__mmask8>(k >> 4), _mm256_extracti128_si256(a, 1));
  }
#endif
  // All ones in the first `first` lanes of the first row and `second` of the second,
  // each from 1 to 4.
  static F twoRunMasks(int32_t first, int32_t second) {
    const auto* table = reinterpret_cast<const float*>(runMasks + 4);
    return _mm256_loadu2_m128(table + 4 - second, table + 4 - first);
  }

  // rowSpan of the rows `row` to row + 3 of a narrowed triangle, in four double lanes:
  // the runs' first and last columns as offsets from colFirst, last < first for a row
  // without a run (and for rows past the box).
  static void rowSpans(const Setup& s, int32_t row, int32_t* firsts, int32_t* lasts) {
    const RowBounds& b = s.bounds;
    const __m256d r = _mm256_add_pd(_mm256_set1_pd(row - s.rowFirst), _mm256_setr_pd(0, 1, 2, 3));
    const auto line = [&](double base, double slope) {
      return _mm256_add_pd(_mm256_set1_pd(base), _mm256_mul_pd(_mm256_set1_pd(slope), r));
    };
    const __m256d zero = _mm256_setzero_pd();
    // A row without a run may start billions of columns past the box, beyond what an
    // int holds; kept just past the box it still reads as empty, and first - 1 cannot
    // wrap.
    const __m256d lo = _mm256_min_pd(
        _mm256_max_pd(_mm256_max_pd(line(b.lowBase[0], b.lowSlope[0]),
                                    line(b.lowBase[1], b.lowSlope[1])),
                      zero),
        _mm256_set1_pd(s.colLast - s.colFirst + 1));
    const __m256d hi =
        _mm256_min_pd(_mm256_min_pd(line(b.highBase[0], b.highSlope[0]),
                                    line(b.highBase[1], b.highSlope[1])),
                      _mm256_set1_pd(s.colLast - s.colFirst));
    const __m256d open = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(lo, hi, _CMP_LE_OQ),
                      _mm256_cmp_pd(line(b.levelBase, b.levelSlope), zero, _CMP_GE_OQ)),
        _mm256_cmp_pd(r, _mm256_set1_pd(s.rowLast - s.rowFirst), _CMP_LE_OQ));
    // Both lie in [0, width] in the open rows: truncation is a floor there.
    const __m128i first = _mm256_cvttpd_epi32(_mm256_round_pd(lo, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
    const __m128i last = _mm256_cvttpd_epi32(hi);
    // The low half of each 64-bit mask, as four 32-bit masks.
    const __m128i open32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(open), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i closed = _mm_sub_epi32(first, _mm_set1_epi32(1));
    _mm_store_si128(reinterpret_cast<__m128i*>(firsts), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(lasts), _mm_blendv_epi8(closed, last, open32));
  }
};

}  // namespace
}  // namespace raster
