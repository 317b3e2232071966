// The set-up of one triangle shared by the 4-wide and the 8-wide triangle stages: its
// corners, its clipped bounding box, and for every row the run of columns that can
// hold a drawn pixel, so the scan skips the empty parts of the box before any pixel
// work.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/raster.h"

namespace raster {

// The runs of a triangle's rows as bounds on the column offset c = col - colFirst of the
// row at offset r = row - rowFirst: a run holds the columns with
//   c >= lowBase[k] + lowSlope[k] * r  and  c <= highBase[k] + highSlope[k] * r
// for both k, and the row is empty where levelBase + levelSlope * r < 0. Each side of
// the triangle gives one of the three; where only one side bounds from below (or
// above), both entries are that side.
// They are read only for a narrowed triangle, once boundSides has set them all, and the
// rest of a Setup is always assigned, so a Setup needs no clearing of its own. The
// level terms alone start at 0: the compiler cannot see that they are set before
// rowSpan reads them, and warns.
struct RowBounds {
  double lowBase[2], lowSlope[2], highBase[2], highSlope[2];
  double levelBase = 0.0, levelSlope = 0.0;
};

struct Setup {
  float x0, y0, e1x, e1y, e2x, e2y, area;
  float d0, d1, d2;
  int32_t rowFirst, rowLast, colFirst, colLast;
  // True when every corner lies within `reach`, so that every numerator stays finite.
  bool near;
  // True when the rows are narrowed to the bounds below: the box is wider than one
  // group of pixels and the corners are near.
  bool narrowed;
  RowBounds bounds;
};

// Where the three weights can be 0 or more, from the weight numerators
//   nu = dx * e2y - dy * e2x,  nv = dy * e1x - dx * e1y,  with area < 0,
// computed in single precision per pixel:
// - u >= 0 needs nu <= -area * 2^-100: a larger numerator divided by the negative
//   area gives a quotient below -2^-100, which no rounding brings back to 0;
// - v >= 0 likewise needs nv <= -area * 2^-100;
// - w = 1 - u - v >= 0 needs nu + nv >= area * (1 + 2^-18): a smaller sum makes u + v
//   exceed 1 by far more than u, v and 1 - u can be rounded.
// The single-precision numerators differ from the exact ones by less than
// 2^-21 * (|dx * e2y| + |dy * e2x|) and the like, so the bounds below use the exact
// values (in double precision, relative to the box's corner so no term is large) with
// a margin of 2^-18 of those magnitudes: a column outside them is outside for
// certain, whatever the rounding of the per-pixel arithmetic.
[[gnu::always_inline]] inline void boundSides(Setup& s) {
  const double x0 = s.x0, y0 = s.y0;
  const double e1x = s.e1x, e1y = s.e1y, e2x = s.e2x, e2y = s.e2y;
  const double left = s.colFirst + 0.5 - x0, right = s.colLast + 0.5 - x0;
  const double top = s.rowFirst + 0.5 - y0, bottom = s.rowLast + 0.5 - y0;
  const double reachX = std::max(std::abs(left), std::abs(right));
  const double reachY = std::max(std::abs(top), std::abs(bottom));
  const double scaleU = reachX * std::abs(e2y) + reachY * std::abs(e2x);
  const double scaleV = reachX * std::abs(e1y) + reachY * std::abs(e1x);
  const double tiny = 0x1p-120;  // covers products rounded in the subnormal range
  const double beyond = -static_cast<double>(s.area) * 0x1p-100;
  const double farBeyond = static_cast<double>(s.area) * (1.0 + 0x1p-18);
  // Each side as a * c + (p + q * r) >= 0, with nu = (left + c) * e2y - (top + r) * e2x:
  //   u side: -nu + beyond + margin >= 0
  //   v side: -nv + beyond + margin >= 0
  //   w side: nu + nv - farBeyond + margin >= 0
  const double a[3] = {-e2y, e1y, e2y - e1y};
  const double q[3] = {e2x, -e1x, e1x - e2x};
  const double marginU = scaleU * 0x1p-18 + tiny, marginV = scaleV * 0x1p-18 + tiny;
  const double p[3] = {
      -(left * e2y - top * e2x) + beyond + marginU,
      -(top * e1x - left * e1y) + beyond + marginV,
      (left * e2y - top * e2x) + (top * e1x - left * e1y) - farBeyond +
          (scaleU + scaleV) * 0x1p-17 + tiny,
  };
  // The bounds below are evaluated in double precision as base + slope * r; `slack`
  // exceeds the rounding of that sum and of the quotients over every row of the box,
  // so each bound is moved outward by it and the rows' runs need no further widening.
  // The three a sum to 0, so a side along the rows (a = 0) leaves one side on each
  // hand, and otherwise one hand has one side and the other two.
  const double rows = s.rowLast - s.rowFirst;
  RowBounds& out = s.bounds;
  out.levelBase = 0.0, out.levelSlope = 0.0;
  int lows = 0, highs = 0;
  for (int k = 0; k < 3; ++k) {
    if (a[k] == 0.0) {
      const double slack = (std::abs(p[k]) + std::abs(q[k]) * rows) * 0x1p-48;
      out.levelBase = p[k] + slack, out.levelSlope = q[k];
      continue;
    }
    // a * c >= -(p + q * r): c >= -(p + q r) / a for a > 0, c <= -(p + q r) / a else.
    const double inverse = -1.0 / a[k];
    const double base = p[k] * inverse, slope = q[k] * inverse;
    const double slack = (std::abs(base) + std::abs(slope) * rows) * 0x1p-48 + 0x1p-20;
    if (a[k] > 0)
      out.lowBase[lows] = base - slack, out.lowSlope[lows++] = slope;
    else
      out.highBase[highs] = base + slack, out.highSlope[highs++] = slope;
  }
  if (lows == 1) out.lowBase[1] = out.lowBase[0], out.lowSlope[1] = out.lowSlope[0];
  if (highs == 1) out.highBase[1] = out.highBase[0], out.highSlope[1] = out.highSlope[0];
}

// The rest of the set-up once corners, edges, area and box are known: the corners'
// depths and the rows' bounds. `near` is whether every corner lies within 2^24 pixels,
// `group` the number of pixels the scan handles at once.
[[gnu::always_inline]] inline void finishSetUp(const VertexTable& v, int32_t i0, int32_t i1,
                                               int32_t i2, bool near, int32_t group, Setup& s) {
  s.d0 = v.depth[i0];
  s.d1 = v.depth[i1];
  s.d2 = v.depth[i2];
  s.near = near;
  s.narrowed = s.colLast - s.colFirst >= group && near;
  if (s.narrowed) boundSides(s);
}

// Corners at most this far from the frame's origin keep every numerator finite.
inline constexpr float reach = 16777216.0f;  // 2^24 pixels

// False when the triangle is drawn nowhere: it faces away, is a sliver, or misses the
// frame. `group` is the number of pixels the scan handles at once.
[[gnu::always_inline]] inline bool setUp(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t size,
                  int32_t group, Setup& s) {
  const float* p = v.point;
  float x0 = p[2 * i0], y0 = p[2 * i0 + 1], x1 = p[2 * i1], y1 = p[2 * i1 + 1];
  float x2 = p[2 * i2], y2 = p[2 * i2 + 1];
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
  const bool near = std::abs(x0) < reach && std::abs(y0) < reach && std::abs(x1) < reach &&
                    std::abs(y1) < reach && std::abs(x2) < reach && std::abs(y2) < reach;
  finishSetUp(v, i0, i1, i2, near, group, s);
  return true;
}

// The columns of `row` that may hold a drawn pixel, first to last; false when none.
[[gnu::always_inline]] inline bool rowSpan(const Setup& s, int32_t row, int32_t& first, int32_t& last) {
  if (!s.narrowed) {
    first = s.colFirst;
    last = s.colLast;
    return true;
  }
  const RowBounds& b = s.bounds;
  const double r = row - s.rowFirst;
  if (b.levelBase + b.levelSlope * r < 0.0) return false;
  // NaN cannot arise: every term is finite when the corners are near.
  const double lo = std::max({0.0, b.lowBase[0] + b.lowSlope[0] * r, b.lowBase[1] + b.lowSlope[1] * r});
  const double hi = std::min({static_cast<double>(s.colLast - s.colFirst),
                              b.highBase[0] + b.highSlope[0] * r, b.highBase[1] + b.highSlope[1] * r});
  if (!(lo <= hi)) return false;
  // Both lie in [0, width]: truncation is a floor there.
  int32_t c0 = static_cast<int32_t>(lo);
  if (static_cast<double>(c0) < lo) ++c0;  // ceil(lo)
  first = s.colFirst + c0;
  last = s.colFirst + static_cast<int32_t>(hi);
  return first <= last;
}

// Grows the box of changed depth values by `box`, which is not empty.
inline void touch(Box& touched, const Box& box) {
  if (touched.rowFirst > touched.rowLast) {
    touched = box;
    return;
  }
  touched.rowFirst = std::min(touched.rowFirst, box.rowFirst);
  touched.rowLast = std::max(touched.rowLast, box.rowLast);
  touched.colFirst = std::min(touched.colFirst, box.colFirst);
  touched.colLast = std::max(touched.colLast, box.colLast);
}

}  // namespace raster
