// The triangle stage on eight lanes, for processors with AVX2: the same scan as
// fill.cpp, compiled for the wider instruction set. Only the functions defined below
// avx2_begin.h use it, and paint calls them only when the processor has it.
// Fused multiply-add stays off, as everywhere in the renderer, so each lane gives
// the same bits as the four-lane path.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "render/raster.h"
#include "render/triangle.h"

#include "render/avx2_begin.h"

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
  static I laneRows() { return _mm256_setzero_si256(); }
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
  static I laneRows() { return _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1); }
  static F pair(float first, float second) {
    return _mm256_set_m128(_mm_set1_ps(second), _mm_set1_ps(first));
  }
  // All ones in the lanes of the first row.
  static F firstRow() {
    return _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0));
  }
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

  // The rows of a group at columns of their own: `first` in the low half, `second` in
  // the high half.
  static I twoI(int32_t first, int32_t second) {
    return _mm256_set_m128i(_mm_set1_epi32(second), _mm_set1_epi32(first));
  }
  static F loadTwo(const float* first, const float* second) {
    return _mm256_loadu2_m128(second, first);
  }
  static void storeTwo(float* first, float* second, F a) {
    _mm_storeu_ps(first, _mm256_castps256_ps128(a));
    _mm_storeu_ps(second, _mm256_extractf128_ps(a, 1));
  }
  static I loadTwoI(const uint8_t* first, const uint8_t* second) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second),
                               reinterpret_cast<const __m128i*>(first));
  }
  static void storeTwoI(uint8_t* first, uint8_t* second, I a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(a, 1));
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
    const __m256d lo = _mm256_max_pd(
        _mm256_max_pd(line(b.lowBase[0], b.lowSlope[0]), line(b.lowBase[1], b.lowSlope[1])), zero);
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

namespace {

// The least and the greatest of three integer lanes, as the scalar set-up takes them.
__m256i least(__m256i a, __m256i b, __m256i c) {
  return _mm256_min_epi32(_mm256_min_epi32(a, b), c);
}
__m256i greatest(__m256i a, __m256i b, __m256i c) {
  return _mm256_max_epi32(_mm256_max_epi32(a, b), c);
}

// truncate() of eight lanes: toward zero, pinned to +-2^30; NaN gives -2^30, since max
// returns its second operand when either is NaN.
__m256i truncateAll(__m256 f) {
  const __m256 pinned = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-1073741824.0f)),
                                      _mm256_set1_ps(1073741824.0f));
  return _mm256_cvttps_epi32(pinned);
}

// All ones in the lanes whose value lies strictly within +-reach.
__m256 within(__m256 f) {
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), f);
  return _mm256_cmp_ps(magnitude, _mm256_set1_ps(reach), _CMP_LT_OQ);
}

// Eight triangles at a time: corners gathered, edges, areas and clipped boxes worked
// out in the lanes with the scalar set-up's arithmetic, and only the front faces that
// reach the frame go on, one by one, in their order. The rest one by one.
template <bool glass>
void fillEach(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
              const Target& target) {
  const __m256i every3 = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  const __m256i zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(target.size - 1);
  int32_t t = 0;
  for (; t + 8 <= triangles; t += 8) {
    const float* at = index + static_cast<size_t>(t) * 3;
    alignas(32) int32_t i0[8], i1[8], i2[8];
    const __m256i c0 = _mm256_cvttps_epi32(_mm256_i32gather_ps(at, every3, 4));
    const __m256i c1 = _mm256_cvttps_epi32(_mm256_i32gather_ps(at + 1, every3, 4));
    const __m256i c2 = _mm256_cvttps_epi32(_mm256_i32gather_ps(at + 2, every3, 4));
    _mm256_store_si256(reinterpret_cast<__m256i*>(i0), c0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i1), c1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i2), c2);
    const __m256 x0 = _mm256_i32gather_ps(v.x, c0, 4), y0 = _mm256_i32gather_ps(v.y, c0, 4);
    const __m256 x1 = _mm256_i32gather_ps(v.x, c1, 4), y1 = _mm256_i32gather_ps(v.y, c1, 4);
    const __m256 x2 = _mm256_i32gather_ps(v.x, c2, 4), y2 = _mm256_i32gather_ps(v.y, c2, 4);
    const __m256 e1x = _mm256_sub_ps(x1, x0), e1y = _mm256_sub_ps(y1, y0);
    const __m256 e2x = _mm256_sub_ps(x2, x0), e2y = _mm256_sub_ps(y2, y0);
    const __m256 area = _mm256_sub_ps(_mm256_mul_ps(e1x, e2y), _mm256_mul_ps(e2x, e1y));
    const __m256 front = _mm256_cmp_ps(area, _mm256_set1_ps(-0.000001f), _CMP_LT_OQ);
    const __m256i tx0 = truncateAll(x0), tx1 = truncateAll(x1), tx2 = truncateAll(x2);
    const __m256i ty0 = truncateAll(y0), ty1 = truncateAll(y1), ty2 = truncateAll(y2);
    const __m256i rowFirst = _mm256_max_epi32(zero, least(ty0, ty1, ty2));
    const __m256i rowLast = _mm256_min_epi32(last, greatest(ty0, ty1, ty2));
    const __m256i colFirst = _mm256_max_epi32(zero, least(tx0, tx1, tx2));
    const __m256i colLast = _mm256_min_epi32(last, greatest(tx0, tx1, tx2));
    const __m256i empty = _mm256_or_si256(_mm256_cmpgt_epi32(rowFirst, rowLast),
                                          _mm256_cmpgt_epi32(colFirst, colLast));
    int drawn = _mm256_movemask_ps(_mm256_andnot_ps(_mm256_castsi256_ps(empty), front));
    if (drawn == 0) continue;
    const __m256 near = _mm256_and_ps(
        _mm256_and_ps(_mm256_and_ps(within(x0), within(y0)), _mm256_and_ps(within(x1), within(y1))),
        _mm256_and_ps(within(x2), within(y2)));
    const int nearBits = _mm256_movemask_ps(near);
    alignas(32) float fx0[8], fy0[8], f1x[8], f1y[8], f2x[8], f2y[8], fArea[8];
    alignas(32) int32_t r0[8], r1[8], k0[8], k1[8];
    _mm256_store_ps(fx0, x0), _mm256_store_ps(fy0, y0), _mm256_store_ps(fArea, area);
    _mm256_store_ps(f1x, e1x), _mm256_store_ps(f1y, e1y), _mm256_store_ps(f2x, e2x),
        _mm256_store_ps(f2y, e2y);
    _mm256_store_si256(reinterpret_cast<__m256i*>(r0), rowFirst);
    _mm256_store_si256(reinterpret_cast<__m256i*>(r1), rowLast);
    _mm256_store_si256(reinterpret_cast<__m256i*>(k0), colFirst);
    _mm256_store_si256(reinterpret_cast<__m256i*>(k1), colLast);
    while (drawn != 0) {
      const int j = __builtin_ctz(static_cast<unsigned>(drawn));
      drawn &= drawn - 1;
      Setup s;
      s.x0 = fx0[j], s.y0 = fy0[j], s.e1x = f1x[j], s.e1y = f1y[j], s.e2x = f2x[j],
      s.e2y = f2y[j], s.area = fArea[j];
      s.rowFirst = r0[j], s.rowLast = r1[j], s.colFirst = k0[j], s.colLast = k1[j];
      finishSetUp(v, i0[j], i1[j], i2[j], (nearBits >> j) & 1, Wide::width, s);
      fillSetUp<Wide, Pair, glass>(v, i0[j], i1[j], i2[j], colour, target, s);
    }
  }
  fillOneByOne<Wide, Pair, glass>(v, index, t, triangles, colour, target);
}

}  // namespace

void fillBlockWide(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
                   bool glass, const Target& target) {
  if (glass)
    fillEach<true>(v, index, triangles, 0, target);
  else
    fillEach<false>(v, index, triangles, colour, target);
}

}  // namespace raster

#include "render/avx2_end.h"
