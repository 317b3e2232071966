// The triangle stage on eight lanes, for processors with AVX2: the same scan as
// fill.cpp, compiled for the wider instruction set, and compiled a second time with
// AVX-512's encodings (see eight_lanes_begin.h). Only the functions defined below
// eight_lanes_begin.h use it, and paint calls them only when the processor has it.
// Fused multiply-add stays off, as everywhere in the renderer, so each lane gives
// the same bits as the four-lane path.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "render/raster.h"
#include "render/triangle.h"

#include "render/eight_lanes_begin.h"

#include "render/lanes_wide.h"
#include "render/scan.h"

namespace raster {
namespace {

// The least and the greatest of three lanes of numbers.
__m256 least(__m256 a, __m256 b, __m256 c) { return _mm256_min_ps(_mm256_min_ps(a, b), c); }
__m256 greatest(__m256 a, __m256 b, __m256 c) { return _mm256_max_ps(_mm256_max_ps(a, b), c); }

// All ones in the lanes whose six coordinates are numbers whose magnitudes add up to
// less than `reach`, so that each of them lies within it: a little stricter than each
// within `reach`, which only lanes of corners millions of pixels out can tell apart.
// NaN and infinities carry through the sum.
__m256 within(__m256 a, __m256 b, __m256 c, __m256 d, __m256 e, __m256 f) {
  const auto magnitude = [&](__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); };
  const __m256 sum = _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(magnitude(a), magnitude(b)), _mm256_add_ps(magnitude(c), magnitude(d))),
      _mm256_add_ps(magnitude(e), magnitude(f)));
  return _mm256_cmp_ps(sum, _mm256_set1_ps(reach), _CMP_LT_OQ);
}

// The least of the integer lanes.
int32_t leastLane(__m256i a) {
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1))));
}

// The box that holds the boxes of the drawn lanes of every group of eight triangles of
// a block, gathered lane by lane and reduced once at the end: nothing reads it before
// the block is done.
struct Boxes {
  __m256i rowFirst, colFirst, rowLast, colLast;

  Boxes()
      : rowFirst(_mm256_set1_epi32(INT32_MAX)), colFirst(_mm256_set1_epi32(INT32_MAX)),
        rowLast(_mm256_set1_epi32(-1)), colLast(_mm256_set1_epi32(-1)) {}

  void add(__m256 drawn, __m256i r0, __m256i r1, __m256i c0, __m256i c1) {
    const __m256i beyond = _mm256_set1_epi32(INT32_MAX), before = _mm256_set1_epi32(-1);
    rowFirst = _mm256_min_epi32(rowFirst, Wide::selectI(drawn, r0, beyond));
    colFirst = _mm256_min_epi32(colFirst, Wide::selectI(drawn, c0, beyond));
    rowLast = _mm256_max_epi32(rowLast, Wide::selectI(drawn, r1, before));
    colLast = _mm256_max_epi32(colLast, Wide::selectI(drawn, c1, before));
  }
  // Grows `touched` by the box, when any lane was drawn. The bounds of a drawn lane lie
  // within the frame, so the greatest is the least of the negated ones.
  void addTo(Box& touched) const {
    const int32_t first = leastLane(rowFirst);
    if (first == INT32_MAX) return;
    const __m256i none = _mm256_setzero_si256();
    touch(touched, {first, -leastLane(_mm256_sub_epi32(none, rowLast)), leastLane(colFirst),
                    -leastLane(_mm256_sub_epi32(none, colLast))});
  }
};

// The boxes of eight triangles narrowed to the columns and rows whose pixel centres lie
// within the corners' extent, or no farther outside it than the per-pixel arithmetic's
// rounding can reach: a centre beyond that has a weight below 0 whatever the rounding.
//
// Why: let d = (dx, dy) be a centre's offsets from corner 0 as the pixel formulas round
// them, A = e1x * e2y - e2x * e1y the exact area of the triangle (0, e1, e2) and U*, V*,
// W* = 1 - U* - V* the exact weights of d in it, so that d = U* e1 + V* e2. Each rounded
// product and difference is off by at most eps = 2^-24 of itself, so the numerators are
// off from A U* and A V* by at most 2 eps Su and 2 eps Sv (Su = |dx e2y| + |dy e2x|, Sv
// = |dy e1x| + |dx e1y|) and the area from A by 2 eps Sa (Sa = |e1x e2y| + |e2x e1y|).
// Rounded weights u, v, w of 0 or more give u + v <= 1 + eps, hence U*, V* and W* of
// -eta or more with eta <= 3 eps + 4.01 eps (2 Sa + Su + Sv) / |area| when |area| >=
// 16 eps Sa. Weights summing to 1, at most two of them below 0, move a point at most
// 2 eta times the corners' extent Wx outside it; e1x and e2x move the corners by eps Wx
// and dx the centre by 1.01 eps |dx|. With reachX and reachY bounds on |dx| and |dy| over
// the box (the extent plus one pixel), Su and Sv are bounded too, and a centre inside
// lies within
//   eps (Wx (7 + 8.02 K) + 1.02 reachX),  K = (2 Sa + Su + Sv) / |area|,
// of [least x, greatest x], and the same along y. Only lanes whose corners are near and
// whose K is at most 64 (that is, 3 Sa + Su + Sv <= 64 |area|, which also gives |area|
// >= 16 eps Sa) are narrowed, by the larger margin eps (Wx (8 + 9 * 64) + 2 reachX),
// that is eps (586 Wx + 2) with reachX = Wx + 1, plus 2^-11 pixels for the rounding of
// its own arithmetic at sides up to 1024 (a margin of thousands of pixels, whose
// rounding may be larger, keeps every box whole anyway); other
// lanes, slivers among them, keep their boxes. A box whose bounds cross is drawn
// nowhere.
// Inlined: as a call, its sixteen vectors would pass through memory.
// lowX to highY are the corners' extent.
[[gnu::always_inline]] inline void trimToCentres(__m256 lowX, __m256 highX, __m256 lowY,
                                                 __m256 highY, __m256 e1x, __m256 e1y,
                                                 __m256 e2x, __m256 e2y, __m256 area,
                                                 __m256 near, __m256i& rowFirst,
                                                 __m256i& rowLast, __m256i& colFirst,
                                                 __m256i& colLast) {
  const auto abs = [&](__m256 f) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), f); };
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 sa = _mm256_add_ps(abs(_mm256_mul_ps(e1x, e2y)), abs(_mm256_mul_ps(e2x, e1y)));
  const __m256 size = abs(area);
  // Every centre of the box lies within a pixel of the corners' extent (truncation is
  // toward zero), so its offset from corner 0 is at most the extent plus one.
  const __m256 wideX = _mm256_sub_ps(highX, lowX), wideY = _mm256_sub_ps(highY, lowY);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 reachX = _mm256_add_ps(wideX, one), reachY = _mm256_add_ps(wideY, one);
  const __m256 su = _mm256_add_ps(_mm256_mul_ps(reachX, abs(e2y)), _mm256_mul_ps(reachY, abs(e2x)));
  const __m256 sv = _mm256_add_ps(_mm256_mul_ps(reachY, abs(e1x)), _mm256_mul_ps(reachX, abs(e1y)));
  // K at most 64, without a division.
  constexpr float most = 64.0f;
  const __m256 terms = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(3.0f), sa), _mm256_add_ps(su, sv));
  const __m256 trimmable =
      _mm256_and_ps(near, _mm256_cmp_ps(_mm256_mul_ps(size, _mm256_set1_ps(most)), terms, _CMP_GE_OQ));
  const __m256 spread = _mm256_set1_ps((8.0f + 9.0f * most + 2.0f) * 0x1p-24f);
  const __m256 beyond = _mm256_set1_ps(2.0f * 0x1p-24f + 0x1p-11f);
  const auto narrow = [&](__m256 lowest, __m256 highest, __m256 extent, __m256i& first,
                          __m256i& last) {
    // Finite in the lanes narrowed: their corners lie within 2^24 of the origin.
    const __m256 margin = _mm256_add_ps(_mm256_mul_ps(extent, spread), beyond);
    // The first centre at lowest - margin or beyond, the last at highest + margin or before.
    const __m256i from = _mm256_cvttps_epi32(_mm256_round_ps(
        _mm256_sub_ps(_mm256_sub_ps(lowest, margin), half), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
    const __m256i to = _mm256_cvttps_epi32(_mm256_round_ps(
        _mm256_sub_ps(_mm256_add_ps(highest, margin), half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    first = Wide::selectI(trimmable, _mm256_max_epi32(first, from), first);
    last = Wide::selectI(trimmable, _mm256_min_epi32(last, to), last);
  };
  narrow(lowX, highX, wideX, colFirst, colLast);
  narrow(lowY, highY, wideY, rowFirst, rowLast);
}

// The corner indices of eight triangles, stored as floats in threes from `at`: corner k
// of each triangle in its lane, picked out of three plain loads, which cost less than
// gathers. AVX-512 does it with two permutes of two registers each; AVX2 blends the
// three loads so that each lane holds the wanted value of its own place (the three
// registers' wanted lanes never overlap) and puts them in order with one permute.
void cornersOf(const float* at, __m256i& c0, __m256i& c1, __m256i& c2) {
  const __m256 a = _mm256_loadu_ps(at), b = _mm256_loadu_ps(at + 8), c = _mm256_loadu_ps(at + 16);
#if defined(RASTER_AVX512)
  // Indices 0 to 7 name the first register's lanes and 8 to 15 the second's: the first
  // permute takes what a and b hold of the corner, the second adds c's part.
  const auto pick = [&](__m256i fromAB, __m256i fromC) {
    return _mm256_cvttps_epi32(
        _mm256_permutex2var_ps(_mm256_permutex2var_ps(a, fromAB, b), fromC, c));
  };
  c0 = pick(_mm256_setr_epi32(0, 3, 6, 9, 12, 15, 0, 0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 10, 13));
  c1 = pick(_mm256_setr_epi32(1, 4, 7, 10, 13, 0, 0, 0), _mm256_setr_epi32(0, 1, 2, 3, 4, 8, 11, 14));
  c2 = pick(_mm256_setr_epi32(2, 5, 8, 11, 14, 0, 0, 0), _mm256_setr_epi32(0, 1, 2, 3, 4, 9, 12, 15));
#else
  // Corner 0 is a0 a3 a6 b1 b4 b7 c2 c5: lanes 0, 3, 6 of a, 1, 4, 7 of b, 2, 5 of c.
  const __m256 blended0 = _mm256_blend_ps(_mm256_blend_ps(a, b, 0b10010010), c, 0b00100100);
  const __m256 blended1 = _mm256_blend_ps(_mm256_blend_ps(a, b, 0b00100100), c, 0b01001001);
  const __m256 blended2 = _mm256_blend_ps(_mm256_blend_ps(a, b, 0b01001001), c, 0b10010010);
  c0 = _mm256_cvttps_epi32(_mm256_permutevar8x32_ps(blended0, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5)));
  c1 = _mm256_cvttps_epi32(_mm256_permutevar8x32_ps(blended1, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6)));
  c2 = _mm256_cvttps_epi32(_mm256_permutevar8x32_ps(blended2, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7)));
#endif
}

// The points of the eight vertices `corner` in x and y: each point is one 64-bit
// element, so two gathers of four fetch what a gather of eight x and one of eight y
// would, with half the elements.
// Triangles 0, 1, 4 and 5 go in the first and 2, 3, 6 and 7 in the second, so that
// taking the x and the y out of each 128-bit half leaves the lanes in order.
void pointsOf(const float* point, __m256i corner, __m256& x, __m256& y) {
  const __m128i low = _mm256_castsi256_si128(corner), high = _mm256_extracti128_si256(corner, 1);
  const double* pairs = reinterpret_cast<const double*>(point);
  // The masked form with a zero source: the plain one starts from an undefined register,
  // which GCC 12 takes for an uninitialised variable.
  const auto gather = [&](__m128i at) {
    const __m256d zero = _mm256_setzero_pd();
    return _mm256_castpd_ps(
        _mm256_mask_i32gather_pd(zero, pairs, at, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8));
  };
  const __m256 p = gather(_mm_unpacklo_epi64(low, high)), q = gather(_mm_unpackhi_epi64(low, high));
  x = _mm256_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0));
  y = _mm256_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1));
}

// Triangles first to last - 1 set up and filled one by one, with every test: the last
// few of a block, and groups of eight with a face whose weights or shades may not be
// numbers. Out of line, so that fillEach holds one copy of the roads for them.
template <bool glass>
[[gnu::noinline]] void fillAlone(const VertexTable& v, const float* index, int32_t first,
                                 int32_t last, int32_t colour, const Target& target) {
  fillOneByOne<Wide, Pair, glass>(v, index, first, last, colour, target);
}

// Eight triangles at a time: corners gathered, edges, areas and clipped boxes worked
// out in the lanes with the scalar set-up's arithmetic, and only the front faces that
// reach the frame go on, one by one, in their order. The last few triangles of a block
// go one by one. `grey`: the part's colour has three equal channels (white, say), and
// the tame faces' shaders multiply the shade by them once.
template <bool glass, bool grey = false>
void fillEach(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
              const Target& target) {
  const __m256i zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(target.size - 1);
  const Channels<Wide> channels(colour);
  Boxes drawnBoxes;
  int32_t t = 0;
  for (; t + 8 <= triangles; t += 8) {
    const float* at = index + static_cast<size_t>(t) * 3;
    alignas(32) int32_t i0[8], i1[8], i2[8];
    __m256i c0, c1, c2;
    cornersOf(at, c0, c1, c2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i0), c0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i1), c1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(i2), c2);
    __m256 x0, y0, x1, y1, x2, y2;
    pointsOf(v.point, c0, x0, y0);
    pointsOf(v.point, c1, x1, y1);
    pointsOf(v.point, c2, x2, y2);
    const __m256 e1x = _mm256_sub_ps(x1, x0), e1y = _mm256_sub_ps(y1, y0);
    const __m256 e2x = _mm256_sub_ps(x2, x0), e2y = _mm256_sub_ps(y2, y0);
    const __m256 area = _mm256_sub_ps(_mm256_mul_ps(e1x, e2y), _mm256_mul_ps(e2x, e1y));
    const __m256 front = _mm256_cmp_ps(area, _mm256_set1_ps(-0.000001f), _CMP_LT_OQ);
    const __m256 near = within(x0, y0, x1, y1, x2, y2);
    // Nearly every front face has near corners and, unless it is glass, shades that are
    // numbers, and takes the roads that rely on both; a group with any other front face
    // goes one by one through the roads that test everything.
    const __m256 tame = glass || v.shadesAreNumbers ? near : _mm256_setzero_ps();
    if (_mm256_movemask_ps(_mm256_andnot_ps(tame, front)) != 0) [[unlikely]] {
      fillAlone<glass>(v, index, t, t + 8, colour, target);
      continue;
    }
    // The box from the truncated extent, which is the extent of the truncated corners:
    // truncation keeps order. Exact in the lanes of front faces, whose corners are near;
    // the other lanes' boxes are never read.
    const __m256 lowX = least(x0, x1, x2), highX = greatest(x0, x1, x2);
    const __m256 lowY = least(y0, y1, y2), highY = greatest(y0, y1, y2);
    __m256i rowFirst = _mm256_max_epi32(zero, _mm256_cvttps_epi32(lowY));
    __m256i rowLast = _mm256_min_epi32(last, _mm256_cvttps_epi32(highY));
    __m256i colFirst = _mm256_max_epi32(zero, _mm256_cvttps_epi32(lowX));
    __m256i colLast = _mm256_min_epi32(last, _mm256_cvttps_epi32(highX));
    // The front faces whose boxes are not empty.
    const auto drawnOf = [&] {
      const __m256i empty = _mm256_or_si256(_mm256_cmpgt_epi32(rowFirst, rowLast),
                                            _mm256_cmpgt_epi32(colFirst, colLast));
      return _mm256_andnot_ps(_mm256_castsi256_ps(empty), front);
    };
    // A group of back faces and boxes off the frame goes before the narrowing.
    if (_mm256_movemask_ps(drawnOf()) == 0) continue;
    trimToCentres(lowX, highX, lowY, highY, e1x, e1y, e2x, e2y, area, near, rowFirst, rowLast,
                  colFirst, colLast);
    const __m256 drawnLanes = drawnOf();
    int drawn = _mm256_movemask_ps(drawnLanes);
    if (drawn == 0) continue;
    drawnBoxes.add(drawnLanes, rowFirst, rowLast, colFirst, colLast);
    // Boxes of at most two rows of four: one group of Pair.
    const int smallBits = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(
        _mm256_cmpgt_epi32(_mm256_set1_epi32(Pair::columns), _mm256_sub_epi32(colLast, colFirst)),
        _mm256_cmpgt_epi32(_mm256_set1_epi32(Pair::rows), _mm256_sub_epi32(rowLast, rowFirst)))));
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
      constexpr bool near = true;  // as every front face of this group is
      const auto hidden = [&] [[gnu::always_inline]] {
        return hiddenBy(target.coarse, near, s.rowFirst, s.rowLast, s.colFirst, s.colLast,
                        v.depth[i0[j]], v.depth[i1[j]], v.depth[i2[j]]);
      };
      if ((smallBits >> j) & 1) {
        // A box of at most two rows of four: one group of Pair, weighed once.
        OneGroup<Pair> one;
        if (!weighOneGroup<Pair, true>(s, one) || hidden()) continue;
        finishSetUp(v, i0[j], i1[j], i2[j], near, Wide::width, s);
        drawOneGroup<Pair>(s, target, one,
                           shaderOf<Wide, glass, true, grey>(v, i0[j], i1[j], i2[j], channels));
        continue;
      }
      if (hidden()) continue;
      finishSetUp(v, i0[j], i1[j], i2[j], near, Wide::width, s);
      fillSetUp<Wide, Pair, glass, true, grey>(v, i0[j], i1[j], i2[j], channels, target, s);
    }
  }
  drawnBoxes.addTo(*target.touched);
  fillAlone<glass>(v, index, t, triangles, colour, target);
}

}  // namespace

void RASTER_EIGHT::refreshCoarse(CoarseDepth& c, const float* depth, int32_t size, const Box& box) {
  refreshTiles<Wide>(c, depth, size, box);
}

void RASTER_EIGHT::fillBlock(const VertexTable& v, const float* index, int32_t triangles,
                             int32_t colour, bool glass, const Target& target) {
  if (glass)
    fillEach<true>(v, index, triangles, 0, target);
  else if ((colour & 0xFF) * 0x010101 == colour)
    // Three equal channels: the suits' white is the largest part of most models.
    fillEach<false, true>(v, index, triangles, colour, target);
  else
    fillEach<false>(v, index, triangles, colour, target);
}

}  // namespace raster

#include "render/eight_lanes_end.h"
