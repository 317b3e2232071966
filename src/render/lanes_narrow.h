// The four lanes of SSE2, which every x86-64 processor has, for the vertex and the
// triangle stages. Each file that includes this gets its own copy (an unnamed
// namespace), so no function compiled here is shared with one compiled for a wider
// instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace raster {
namespace {

struct Narrow {
  static constexpr int32_t width = 4, columns = 4, rows = 1;
  using F = __m128;
  using I = __m128i;

  static F all(float f) { return _mm_set1_ps(f); }
  static I allI(int32_t i) { return _mm_set1_epi32(i); }
  static I offsets() { return _mm_setr_epi32(0, 1, 2, 3); }
  static I laneRows() { return _mm_setzero_si128(); }
  static I addI(I a, I b) { return _mm_add_epi32(a, b); }
  static F lessI(I a, I b) { return _mm_castsi128_ps(_mm_cmplt_epi32(a, b)); }
  static F toFloat(I a) { return _mm_cvtepi32_ps(a); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F div(F a, F b) { return _mm_div_ps(a, b); }
  static F min(F a, F b) { return _mm_min_ps(a, b); }
  // The second operand when either is NaN: max(a, 0) is a > 0 ? a : 0.
  static F max(F a, F b) { return _mm_max_ps(a, b); }
  static F sqrt(F a) { return _mm_sqrt_ps(a); }
  static F less(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F notLess(F a, F b) { return _mm_cmpge_ps(a, b); }
  static F orF(F a, F b) { return _mm_or_ps(a, b); }
  static F andNot(F a, F b) { return _mm_andnot_ps(a, b); }
  static int bits(F a) { return _mm_movemask_ps(a); }
  static F andF(F a, F b) { return _mm_and_ps(a, b); }
  static F columnsAt(const float* p) { return _mm_loadu_ps(p); }
  // The lanes' points, x and y side by side, from p on.
  static void storePoints(float* p, F x, F y) {
    _mm_storeu_ps(p, _mm_unpacklo_ps(x, y));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(x, y));
  }
  // The least of the four lanes, none of them NaN.
  static float least(F a) {
    a = _mm_min_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_min_ss(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1))));
  }
  // A group of one row: the second pointer, for groups of two rows, is not used.
  static F load(const float* p, const float*) { return _mm_loadu_ps(p); }
  static void store(float* p, F a) { _mm_storeu_ps(p, a); }
  static void store(float* p, float*, F a) { _mm_storeu_ps(p, a); }
  static F select(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
  static I truncate(F a) { return _mm_cvttps_epi32(a); }
  static I orI(I a, I b) { return _mm_or_si128(a, b); }
  template <int n>
  static I shiftLeft(I a) {
    return _mm_slli_epi32(a, n);
  }
  static I loadI(const uint8_t* p, const uint8_t*) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void storeI(uint8_t* p, uint8_t*, I a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
  }
  static I selectI(F mask, I a, I b) {
    const I m = _mm_castps_si128(mask);
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  }

  // ((9 * c + k) * 6554) >> 16 for the colour bytes of two pixels widened to 16 bits;
  // the alpha word is multiplied by 256 and then by 256 / 65536, which gives it back.
  static I tint(I pixels) {
    const I times = _mm_setr_epi16(9, 9, 9, 256, 9, 9, 9, 256);
    const I toward = _mm_setr_epi16(255, 241, 174, 0, 255, 241, 174, 0);
    const I scale = _mm_setr_epi16(6554, 6554, 6554, 256, 6554, 6554, 6554, 256);
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(pixels, times), toward), scale);
  }
  static I glass(I old) {
    const I zero = _mm_setzero_si128();
    I over = _mm_packus_epi16(tint(_mm_unpacklo_epi8(old, zero)), tint(_mm_unpackhi_epi8(old, zero)));
    const I faint = _mm_set1_epi32(0x321B272D);
    I empty = _mm_cmpeq_epi32(_mm_srli_epi32(old, 24), zero);
    return _mm_or_si128(_mm_and_si128(empty, faint), _mm_andnot_si128(empty, over));
  }
};

}  // namespace
}  // namespace raster
