// The triangle stage: front faces only, a bounding-box scan that tests four pixels of
// a row at once, barycentric weights, a strict depth test, then shading or the glass
// tint. Each lane computes exactly what the one-pixel formulas give, so the result
// does not depend on how the row is split into groups of four.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "render/raster.h"

namespace raster {
namespace {

__m128 all(float f) { return _mm_set1_ps(f); }

// The corners of one triangle, relative to corner 0, and its clipped bounding box.
struct Setup {
  float x0, y0, e1x, e1y, e2x, e2y, area;
  float d0, d1, d2;
  int32_t rowFirst, rowLast, colFirst, colLast;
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
  return true;
}

// Weights of four pixels of one row, starting at column col.
struct Quad {
  __m128 u, v, w;  // weights of corners 1, 2 and 0
  __m128 z;
  int mask;        // bit k: lane k is inside, in the box, and nearer than the buffer
};

// dyE2x and dyE1x are dy * e2x and dy * e1x of the row, shared by its groups.
Quad cover(const Setup& s, int32_t col, __m128 dyE2x, __m128 dyE1x, const float* depthRow) {
  Quad q;
  __m128 cols = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(col), _mm_setr_epi32(0, 1, 2, 3)));
  __m128 dx = _mm_sub_ps(_mm_add_ps(cols, all(0.5f)), all(s.x0));
  __m128 area = all(s.area);
  q.u = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(dx, all(s.e2y)), dyE2x), area);
  q.v = _mm_div_ps(_mm_sub_ps(dyE1x, _mm_mul_ps(dx, all(s.e1y))), area);
  q.w = _mm_sub_ps(_mm_sub_ps(all(1.0f), q.u), q.v);
  __m128 zero = _mm_setzero_ps();
  // A weight of exactly 0 is inside, so shared edges belong to both triangles.
  __m128 outside = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(q.u, zero), _mm_cmplt_ps(q.v, zero)),
                             _mm_cmplt_ps(q.w, zero));
  q.z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.u, all(s.d1)), _mm_mul_ps(q.w, all(s.d0))),
                   _mm_mul_ps(q.v, all(s.d2)));
  // Strict: a pixel whose buffer already holds z or more is left alone.
  __m128 behind = _mm_cmpge_ps(_mm_loadu_ps(depthRow + col), q.z);
  int lanes = s.colLast - col + 1;
  int inBox = lanes >= 4 ? 0xF : (1 << lanes) - 1;
  q.mask = ~_mm_movemask_ps(_mm_or_ps(outside, behind)) & inBox;
  return q;
}

// Stores z into the lanes of mask; the other lanes keep their value.
void storeDepth(float* at, const Quad& q) {
  alignas(16) float z[4];
  _mm_store_ps(z, q.z);
  for (int k = 0; k < 4; ++k)
    if (q.mask & (1 << k)) at[k] = z[k];
}

// Scans the box; `write(pixel, lane, quad)` colours one covered pixel.
template <typename Write>
void scan(const Setup& s, const Target& target, Write write) {
  for (int32_t row = s.rowFirst; row <= s.rowLast; ++row) {
    float dy = (static_cast<float>(row) + 0.5f) - s.y0;
    __m128 dyE2x = all(dy * s.e2x);
    __m128 dyE1x = all(dy * s.e1x);
    float* depthRow = target.depth + static_cast<size_t>(row) * target.size;
    uint8_t* pixelRow = target.pixels + static_cast<size_t>(row) * target.size * 4;
    for (int32_t col = s.colFirst; col <= s.colLast; col += 4) {
      Quad q = cover(s, col, dyE2x, dyE1x, depthRow);
      if (q.mask == 0) continue;
      storeDepth(depthRow + col, q);
      write(pixelRow + static_cast<size_t>(col) * 4, q);
    }
  }
}

// Sum of w * a0 + u * a1 + v * a2, in that order.
__m128 blend(const Quad& q, float a0, float a1, float a2) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.w, all(a0)), _mm_mul_ps(q.u, all(a1))),
                    _mm_mul_ps(q.v, all(a2)));
}

// trunc(min(255, x)) per lane.
__m128i channel(__m128 x) { return _mm_cvttps_epi32(_mm_min_ps(x, all(255.0f))); }

}  // namespace

void fillOpaque(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t colour,
                const Target& target) {
  Setup s;
  if (!setUp(v, i0, i1, i2, target.size, s)) return;
  float red = static_cast<float>(colour >> 16);
  float green = static_cast<float>((colour >> 8) & 0xFF);
  float blue = static_cast<float>(colour & 0xFF);
  float s0 = v.shade[i0], s1 = v.shade[i1], s2 = v.shade[i2];
  float g0 = v.glow[i0], g1 = v.glow[i1], g2 = v.glow[i2];
  scan(s, target, [&](uint8_t* at, const Quad& q) {
    __m128 sh = blend(q, s0, s1, s2);
    __m128 gl = blend(q, g0, g1, g2);
    // Blue is cooled and red warmed a little; the glow lifts every channel.
    __m128i b = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh, all(blue)), all(0.96f)), gl));
    __m128i g = channel(_mm_add_ps(_mm_mul_ps(sh, all(green)), gl));
    __m128i r = channel(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(sh, all(red)), all(1.04f)), gl));
    __m128i bgra = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)),
                                _mm_or_si128(_mm_slli_epi32(r, 16), _mm_set1_epi32(-16777216)));
    if (q.mask == 0xF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bgra);
      return;
    }
    alignas(16) uint32_t px[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(px), bgra);
    for (int k = 0; k < 4; ++k)
      if (q.mask & (1 << k)) std::memcpy(at + k * 4, &px[k], 4);
  });
}

void fillGlass(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, const Target& target) {
  Setup s;
  if (!setUp(v, i0, i1, i2, target.size, s)) return;
  scan(s, target, [](uint8_t* at, const Quad& q) {
    for (int k = 0; k < 4; ++k) {
      if (!(q.mask & (1 << k))) continue;
      uint8_t* p = at + k * 4;
      if (p[3] != 0) {
        // Tint what lies behind toward a pale cyan: 9/10 of it plus a tenth of the tint.
        p[0] = static_cast<uint8_t>(((9 * p[0] + 255) * 6554) >> 16);
        p[1] = static_cast<uint8_t>(((9 * p[1] + 241) * 6554) >> 16);
        p[2] = static_cast<uint8_t>(((9 * p[2] + 174) * 6554) >> 16);
      } else {
        // Over nothing: a faint premultiplied blue-grey.
        p[0] = 45;
        p[1] = 39;
        p[2] = 27;
        p[3] = 50;
      }
    }
  });
}

}  // namespace raster
