// The triangle stage: front faces only, a bounding-box scan that tests four pixels of
// a row at once, barycentric weights, a strict depth test, then shading or the glass
// tint. Each lane computes exactly what the one-pixel formulas give, so the result
// does not depend on how the row is split into groups of four.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/raster.h"

namespace raster {
namespace {

inline __m128 all(float f) { return _mm_set1_ps(f); }

// The corners of one triangle, relative to corner 0, and its clipped bounding box.
struct Setup {
  float x0, y0, e1x, e1y, e2x, e2y, area;
  float d0, d1, d2;
  int32_t rowFirst, rowLast, colFirst, colLast;
  // For the early rejection in cover(); `screened` when the corners are near enough
  // for the numerators to stay finite.
  bool screened;
  float beyond;     // -area * 2^-100: a numerator above this makes its weight negative
  float farBeyond;  // area * (1 + 2^-18): numerators summing below this make w negative
};

// False when the triangle is drawn nowhere: it faces away, is a sliver, or misses the
// frame.
bool setUp(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t size, Setup& s) {
  float x0 = v.x[i0], y0 = v.y[i0], x1 = v.x[i1], y1 = v.y[i1], x2 = v.x[i2], y2 = v.y[i2];
  s.x0 = x0;
  s.y0 = y0;
  s.e1x = x1 - x0;
  s.e1y = y1 - y0;
  s.e2x = x2 - x0;
  s.e2y = y2 - y0;
  s.area = s.e1x * s.e2y - s.e2x * s.e1y;
  // Counter-clockwise on screen (negative area, y down) are the front faces.
  if (!(s.area < -0.000001f)) return false;
  int32_t tx0 = truncate(x0), tx1 = truncate(x1), tx2 = truncate(x2);
  int32_t ty0 = truncate(y0), ty1 = truncate(y1), ty2 = truncate(y2);
  s.rowFirst = std::max(0, std::min({ty0, ty1, ty2}));
  s.rowLast = std::min(size - 1, std::max({ty0, ty1, ty2}));
  s.colFirst = std::max(0, std::min({tx0, tx1, tx2}));
  s.colLast = std::min(size - 1, std::max({tx0, tx1, tx2}));
  if (s.rowFirst > s.rowLast || s.colFirst > s.colLast) return false;
  s.d0 = v.depth[i0];
  s.d1 = v.depth[i1];
  s.d2 = v.depth[i2];
  const float reach = 16777216.0f;  // 2^24 pixels
  s.screened = std::abs(x0) < reach && std::abs(y0) < reach && std::abs(x1) < reach &&
               std::abs(y1) < reach && std::abs(x2) < reach && std::abs(y2) < reach;
  s.beyond = s.area * -0x1p-100f;
  s.farBeyond = s.area * (1.0f + 0x1p-18f);
  return true;
}

// Four pixels of one row.
struct Quad {
  __m128 u, v, w;  // weights of corners 1, 2 and 0
  __m128 z;        // interpolated depth
  __m128 draw;     // all ones in lanes inside, in the box and nearer than the buffer
  int mask;        // the same as bits
};

// The triangle's constants, each in all four lanes, set up once per triangle.
struct Lanes {
  __m128 x0, e1y, e2y, area, d0, d1, d2, beyond, farBeyond;
  __m128i offsets = _mm_setr_epi32(0, 1, 2, 3);

  explicit Lanes(const Setup& s)
      : x0(all(s.x0)), e1y(all(s.e1y)), e2y(all(s.e2y)), area(all(s.area)), d0(all(s.d0)),
        d1(all(s.d1)), d2(all(s.d2)), beyond(all(s.beyond)), farBeyond(all(s.farBeyond)) {}
};

// Weights and depth test of the four pixels from col, up to column `last`; false when
// none is drawn. dyE2x and dyE1x are dy * e2x and dy * e1x of the row. Writes the new
// depth into the buffer, in the drawn lanes only.
[[gnu::always_inline]] inline bool cover(const Setup& s, const Lanes& l, int32_t col, int32_t last,
                                         __m128 dyE2x, __m128 dyE1x, float* depth, Quad& q) {
  const __m128i lane = _mm_add_epi32(_mm_set1_epi32(col), l.offsets);
  const __m128 inBox = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(last + 1), lane));
  const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(lane), all(0.5f)), l.x0);
  const __m128 nu = _mm_sub_ps(_mm_mul_ps(dx, l.e2y), dyE2x);
  const __m128 nv = _mm_sub_ps(dyE1x, _mm_mul_ps(dx, l.e1y));
  if (s.screened) {
    // Lanes certainly outside, told from the numerators before dividing. With area < 0,
    // a numerator above -area * 2^-100 gives a quotient below -2^-100, which no
    // rounding brings back to 0. Numerators summing below area * (1 + 2^-18) make u + v
    // exceed 1 by far more than u, v and 1 - u can be rounded, so w < 0.
    __m128 out = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(nu, l.beyond), _mm_cmpgt_ps(nv, l.beyond)),
                           _mm_cmplt_ps(_mm_add_ps(nu, nv), l.farBeyond));
    if (_mm_movemask_ps(_mm_andnot_ps(out, inBox)) == 0) return false;
  }
  q.u = _mm_div_ps(nu, l.area);
  q.v = _mm_div_ps(nv, l.area);
  q.w = _mm_sub_ps(_mm_sub_ps(all(1.0f), q.u), q.v);
  const __m128 zero = _mm_setzero_ps();
  // A weight of exactly 0 is inside, so shared edges belong to both triangles.
  const __m128 outside = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(q.u, zero), _mm_cmplt_ps(q.v, zero)),
                                   _mm_cmplt_ps(q.w, zero));
  q.z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.u, l.d1), _mm_mul_ps(q.w, l.d0)), _mm_mul_ps(q.v, l.d2));
  // Strict: a pixel whose buffer already holds z or more is left alone.
  const __m128 old = _mm_loadu_ps(depth + col);
  q.draw = _mm_andnot_ps(_mm_or_ps(outside, _mm_cmpge_ps(old, q.z)), inBox);
  q.mask = _mm_movemask_ps(q.draw);
  if (q.mask == 0) return false;
  // The buffer has spare entries past the last pixel, so four can always be stored.
  _mm_storeu_ps(depth + col, _mm_or_ps(_mm_and_ps(q.draw, q.z), _mm_andnot_ps(q.draw, old)));
  return true;
}

// Replaces the drawn lanes of the four pixels at `at`, which held `keep`, with
// `colours`. Groups that end past the row read and write whole vectors only where the
// frame has room.
[[gnu::always_inline]] inline void store(uint8_t* at, bool roomForFour, const Quad& q,
                                         __m128i colours, __m128i keep) {
  if (roomForFour) {
    __m128i draw = _mm_castps_si128(q.draw);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_or_si128(_mm_and_si128(draw, colours), _mm_andnot_si128(draw, keep)));
    return;
  }
  alignas(16) uint32_t px[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(px), colours);
  for (int k = 0; k < 4; ++k)
    if (q.mask & (1 << k)) std::memcpy(at + k * 4, &px[k], 4);
}

// Scans the box row by row; `colour(quad, old)` gives four new pixels from the old ones.
template <typename Colour>
[[gnu::always_inline]] inline void scan(const Setup& s, const Target& target, Colour colour) {
  Box& touched = *target.touched;
  if (touched.rowFirst > touched.rowLast) touched = {s.rowFirst, s.rowLast, s.colFirst, s.colLast};
  touched.rowFirst = std::min(touched.rowFirst, s.rowFirst);
  touched.rowLast = std::max(touched.rowLast, s.rowLast);
  touched.colFirst = std::min(touched.colFirst, s.colFirst);
  touched.colLast = std::max(touched.colLast, s.colLast);
  const Lanes lanes(s);
  for (int32_t row = s.rowFirst; row <= s.rowLast; ++row) {
    const float dy = (static_cast<float>(row) + 0.5f) - s.y0;
    const float dyE2x = dy * s.e2x, dyE1x = dy * s.e1x;
    const int32_t first = s.colFirst, last = s.colLast;
    float* depthRow = target.depth + static_cast<size_t>(row) * target.size;
    uint8_t* pixelRow = target.pixels + static_cast<size_t>(row) * target.size * 4;
    for (int32_t col = first; col <= last; col += 4) {
      Quad q;
      if (!cover(s, lanes, col, last, all(dyE2x), all(dyE1x), depthRow, q)) continue;
      uint8_t* at = pixelRow + static_cast<size_t>(col) * 4;
      const bool roomForFour = col + 3 < target.size;
      __m128i old = roomForFour ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))
                                : _mm_setzero_si128();
      if (!roomForFour) std::memcpy(&old, at, static_cast<size_t>(target.size - col) * 4);
      store(at, roomForFour, q, colour(q, old), old);
    }
  }
}

// Sum of w * a0 + u * a1 + v * a2, in that order.
inline __m128 blend(const Quad& q, __m128 a0, __m128 a1, __m128 a2) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.w, a0), _mm_mul_ps(q.u, a1)), _mm_mul_ps(q.v, a2));
}

// trunc(min(255, x)) per lane.
inline __m128i channel(__m128 x) { return _mm_cvttps_epi32(_mm_min_ps(x, all(255.0f))); }

// ((9 * c + k) * 6554) >> 16 for the colour bytes of two pixels widened to 16 bits;
// the alpha word passes through.
inline __m128i tint(__m128i pixels) {
  const __m128i nine = _mm_setr_epi16(9, 9, 9, 1, 9, 9, 9, 1);
  const __m128i toward = _mm_setr_epi16(255, 241, 174, 0, 255, 241, 174, 0);
  const __m128i scale = _mm_setr_epi16(6554, 6554, 6554, 0, 6554, 6554, 6554, 0);
  const __m128i alpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  __m128i tinted = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(pixels, nine), toward), scale);
  return _mm_or_si128(_mm_andnot_si128(alpha, tinted), _mm_and_si128(alpha, pixels));
}

}  // namespace

void fillOpaque(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t colour,
                const Target& target) {
  Setup s;
  if (!setUp(v, i0, i1, i2, target.size, s)) return;
  const __m128 red = all(static_cast<float>(colour >> 16));
  const __m128 green = all(static_cast<float>((colour >> 8) & 0xFF));
  const __m128 blue = all(static_cast<float>(colour & 0xFF));
  const __m128 s0 = all(v.shade[i0]), s1 = all(v.shade[i1]), s2 = all(v.shade[i2]);
  const __m128 g0 = all(v.glow[i0]), g1 = all(v.glow[i1]), g2 = all(v.glow[i2]);
  scan(s, target, [&](const Quad& q, __m128i) {
    __m128 sh = blend(q, s0, s1, s2);
    __m128 gl = blend(q, g0, g1, g2);
    // Blue is cooled and red warmed a little; the glow lifts every channel.
    __m128i b = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh, blue), all(0.96f)), gl));
    __m128i g = channel(_mm_add_ps(_mm_mul_ps(sh, green), gl));
    __m128i r = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh, red), all(1.04f)), gl));
    return _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)),
                        _mm_or_si128(_mm_slli_epi32(r, 16), _mm_set1_epi32(-16777216)));
  });
}

void fillGlass(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, const Target& target) {
  Setup s;
  if (!setUp(v, i0, i1, i2, target.size, s)) return;
  scan(s, target, [](const Quad&, __m128i old) {
    // Over something: 9/10 of it plus a tenth of a pale cyan, alpha kept.
    const __m128i zero = _mm_setzero_si128();
    __m128i over = _mm_packus_epi16(tint(_mm_unpacklo_epi8(old, zero)),
                                    tint(_mm_unpackhi_epi8(old, zero)));
    // Over nothing: a faint premultiplied blue-grey.
    const __m128i faint = _mm_set1_epi32(0x321B272D);
    __m128i empty = _mm_cmpeq_epi32(_mm_srli_epi32(old, 24), zero);
    return _mm_or_si128(_mm_and_si128(empty, faint), _mm_andnot_si128(empty, over));
  });
}

}  // namespace raster
