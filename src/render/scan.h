// The pixel work of the triangle stage, written once for any vector width: `L` supplies
// the lanes (L::width floats or 32-bit integers at once) and their operations. Each
// lane computes exactly what the one-pixel formulas give, in the same order, so the
// result does not depend on how a row is split into groups.
//
// Only templates live here: fill.cpp instantiates them for 4 lanes and fill_wide.cpp,
// which includes this file under a wider instruction set, for 8, so no compiled
// function is shared between the two.
#pragma once

#include <cstdint>
#include <cstring>

#include "render/triangle.h"

namespace raster {

// dx * e2y and dx * e1y of every column of the box being scanned, dx = col + 0.5 - x0:
// the same for every row, so worked out once per triangle. Room for a group that starts
// at the last column.
alignas(32) inline float columnE2y[maxSide + groupSpare + 1];
alignas(32) inline float columnE1y[maxSide + groupSpare + 1];

// `width` pixels of one row.
template <typename L>
struct Group {
  typename L::F u, v, w;  // weights of corners 1, 2 and 0
  typename L::F draw;     // all ones in lanes inside, in the run and nearer than the buffer
  int mask;               // the same as bits
};

// The triangle's constants, each in every lane, set up once per triangle.
// A group is L::rows rows of L::columns pixels; lane k is column k % L::columns of row
// k / L::columns.
template <typename L>
struct Constants {
  typename L::F area, d0, d1, d2;
  typename L::I offsets;
  explicit Constants(const Setup& s)
      : area(L::all(s.area)), d0(L::all(s.d0)), d1(L::all(s.d1)), d2(L::all(s.d2)),
        offsets(L::offsets()) {
    if constexpr (L::rows == 1) {
      const typename L::F x0 = L::all(s.x0), e1y = L::all(s.e1y), e2y = L::all(s.e2y);
      for (int32_t col = s.colFirst; col <= s.colLast; col += L::width) {
        const typename L::I lane = L::addI(L::allI(col), offsets);
        const typename L::F dx = L::sub(L::add(L::toFloat(lane), L::all(0.5f)), x0);
        L::store(columnE2y + col, L::mul(dx, e2y));
        L::store(columnE1y + col, L::mul(dx, e1y));
      }
    } else {
      for (int32_t col = s.colFirst; col < s.colFirst + L::columns; ++col) {
        const float dx = (static_cast<float>(col) + 0.5f) - s.x0;
        columnE2y[col] = dx * s.e2y;
        columnE1y[col] = dx * s.e1y;
      }
    }
  }
};

// Weights and depth test of the group from col, up to column `last`; false when none
// is drawn. dyE2x and dyE1x are dy * e2x and dy * e1x of the group's rows, `rowsIn`
// all ones in the lanes of rows inside the box. Writes the new depth into the buffer,
// in the drawn lanes only.
template <typename L>
[[gnu::always_inline]] inline bool cover(const Constants<L>& k, int32_t col, int32_t last,
                                         typename L::F rowsIn, typename L::F dyE2x,
                                         typename L::F dyE1x, float* depth, int32_t stride,
                                         bool second, Group<L>& g) {
  using F = typename L::F;
  F inRun = L::lessI(k.offsets, L::allI(last + 1 - col));
  if constexpr (L::rows > 1) inRun = L::andF(inRun, rowsIn);
  const F nu = L::sub(L::columnsAt(columnE2y + col), dyE2x);
  const F nv = L::sub(dyE1x, L::columnsAt(columnE1y + col));
  g.u = L::div(nu, k.area);
  g.v = L::div(nv, k.area);
  g.w = L::sub(L::sub(L::all(1.0f), g.u), g.v);
  const F zero = L::all(0.0f);
  // A weight of exactly 0 is inside, so shared edges belong to both triangles.
  const F outside =
      L::orF(L::orF(L::less(g.u, zero), L::less(g.v, zero)), L::less(g.w, zero));
  const F z = L::add(L::add(L::mul(g.u, k.d1), L::mul(g.w, k.d0)), L::mul(g.v, k.d2));
  // Strict: a pixel whose buffer already holds z or more is left alone.
  const F old = L::load(depth + col, stride, second);
  g.draw = L::andNot(L::orF(outside, L::notLess(old, z)), inRun);
  g.mask = L::bits(g.draw);
  if (g.mask == 0) return false;
  // The buffer has spare entries past the last pixel, so a whole group can be stored.
  L::store(depth + col, stride, second, L::select(g.draw, z, old));
  return true;
}

// Scans the rows of the triangle's box over the columns that can be inside;
// `shader(group, old)` gives the new pixels from the old ones.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void scan(const Setup& s, const Target& target,
                                        const Shader& shader) {
  constexpr int32_t n = L::width, columns = L::columns, rows = L::rows;
  touch(*target.touched, s);
  const Constants<L> k(s);
  // Local copies: pixels are stored as bytes, which may alias anything, so values read
  // through references would be read again after every store.
  const int32_t stride = target.size, rowLast = s.rowLast, lastWhole = target.size - columns;
  const float y0 = s.y0, e2x = s.e2x, e1x = s.e1x;
  float* const depth = target.depth;
  uint8_t* const pixels = target.pixels;
  for (int32_t row = s.rowFirst; row <= rowLast; row += rows) {
    int32_t first, last;
    typename L::F dyE2x, dyE1x, rowsIn;
    bool second = false;
    if constexpr (rows == 1) {
      if (!rowSpan(s, row, first, last)) continue;
      const float dy = (static_cast<float>(row) + 0.5f) - y0;
      dyE2x = L::all(dy * e2x);
      dyE1x = L::all(dy * e1x);
      rowsIn = dyE2x;  // unused
    } else {
      // Narrow boxes only: every row is scanned whole.
      first = s.colFirst;
      last = s.colLast;
      second = row + 1 <= rowLast;
      const float dy0 = (static_cast<float>(row) + 0.5f) - y0;
      const float dy1 = (static_cast<float>(row + 1) + 0.5f) - y0;
      dyE2x = L::pair(dy0 * e2x, dy1 * e2x);
      dyE1x = L::pair(dy0 * e1x, dy1 * e1x);
      rowsIn = L::firstRowOnly(!second);
    }
    float* depthRow = depth + static_cast<size_t>(row) * stride;
    uint8_t* pixelRow = pixels + static_cast<size_t>(row) * stride * 4;
    // The next rows' run starts near this one's: their cache lines are fetched while
    // this row is worked on.
    if (row + rows <= rowLast) {
      __builtin_prefetch(depthRow + static_cast<size_t>(rows) * stride + first, 1);
      __builtin_prefetch(pixelRow + (static_cast<size_t>(rows) * stride + first) * 4, 1);
    }
    for (int32_t col = first; col <= last; col += columns) {
      Group<L> g;
      if (!cover(k, col, last, rowsIn, dyE2x, dyE1x, depthRow, stride, second, g)) continue;
      uint8_t* at = pixelRow + static_cast<size_t>(col) * 4;
      if (col <= lastWhole) {
        const typename L::I old = L::loadI(at, stride * 4, second);
        L::storeI(at, stride * 4, second, L::selectI(g.draw, shader(g, old), old));
        continue;
      }
      // A group that ends past the row touches only the pixels of the row.
      alignas(32) uint32_t px[n] = {};
      const auto room = static_cast<size_t>(target.size - col) * 4;
      for (int32_t r = 0; r < (second ? rows : 1); ++r)
        std::memcpy(px + r * columns, at + static_cast<size_t>(r) * stride * 4, room);
      const typename L::I old = L::loadI(reinterpret_cast<const uint8_t*>(px), columns * 4, true);
      L::storeI(reinterpret_cast<uint8_t*>(px), columns * 4, true, shader(g, old));
      for (int32_t lane = 0; lane < n; ++lane)
        if (g.mask & (1 << lane))
          std::memcpy(at + (static_cast<size_t>(lane / columns) * stride + lane % columns) * 4,
                      &px[lane], 4);
    }
  }
}

// An opaque part: the weighted shade and glow of the corners on the part's colour.
template <typename L>
struct Opaque {
  using F = typename L::F;
  F red, green, blue, s0, s1, s2, g0, g1, g2;

  Opaque(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, int32_t colour)
      : red(L::all(static_cast<float>(colour >> 16))),
        green(L::all(static_cast<float>((colour >> 8) & 0xFF))),
        blue(L::all(static_cast<float>(colour & 0xFF))), s0(L::all(v.shade[i0])),
        s1(L::all(v.shade[i1])), s2(L::all(v.shade[i2])), g0(L::all(v.glow[i0])),
        g1(L::all(v.glow[i1])), g2(L::all(v.glow[i2])) {}

  // Sum of w * a0 + u * a1 + v * a2, in that order.
  template <typename G>
  [[gnu::always_inline]] static F blend(const G& g, F a0, F a1, F a2) {
    return L::add(L::add(L::mul(g.w, a0), L::mul(g.u, a1)), L::mul(g.v, a2));
  }
  // trunc(min(255, x)) per lane.
  [[gnu::always_inline]] static typename L::I channel(F x) {
    return L::truncate(L::min(x, L::all(255.0f)));
  }

  template <typename G>
  [[gnu::always_inline]] typename L::I operator()(const G& g, typename L::I) const {
    const F sh = blend(g, s0, s1, s2);
    const F gl = blend(g, g0, g1, g2);
    // Blue is cooled and red warmed a little; the glow lifts every channel.
    const auto b = channel(L::add(L::mul(L::mul(sh, blue), L::all(0.96f)), gl));
    const auto gr = channel(L::add(L::mul(sh, green), gl));
    const auto r = channel(L::add(L::mul(L::mul(sh, red), L::all(1.04f)), gl));
    return L::orI(L::orI(b, L::template shiftLeft<8>(gr)),
                  L::orI(L::template shiftLeft<16>(r), L::allI(-16777216)));
  }
};

// Glass: over something, 9/10 of it plus a tenth of a pale cyan, alpha kept; over
// nothing, a faint premultiplied blue-grey.
template <typename L>
struct Glass {
  template <typename G>
  [[gnu::always_inline]] typename L::I operator()(const G&, typename L::I old) const {
    return L::glass(old);
  }
};

// A set-up triangle of an opaque part, or of glass, through the lanes of `L`, or those
// of `Pair` (two rows at once) when its box is no wider than Pair's groups.
template <typename L, typename Pair, bool glass>
[[gnu::always_inline]] inline void fillSetUp(const VertexTable& v, int32_t i0, int32_t i1,
                                             int32_t i2, int32_t colour, const Target& target,
                                             const Setup& s) {
  if constexpr (Pair::rows > 1) {
    if (s.colLast - s.colFirst < Pair::columns) {
      if constexpr (glass)
        scan<Pair>(s, target, Glass<L>());
      else
        scan<Pair>(s, target, Opaque<L>(v, i0, i1, i2, colour));
      return;
    }
  }
  if constexpr (glass)
    scan<L>(s, target, Glass<L>());
  else
    scan<L>(s, target, Opaque<L>(v, i0, i1, i2, colour));
}

// A triangle of an opaque part, or of glass, through the lanes of `L`, or those of
// `Pair` (two rows at once) when its box is no wider than Pair's groups.
template <typename L, typename Pair, bool glass>
[[gnu::always_inline]] inline void fillWith(const VertexTable& v, int32_t i0, int32_t i1,
                                            int32_t i2, int32_t colour, const Target& target) {
  Setup s{};
  if (!setUp(v, i0, i1, i2, target.size, L::width, s)) return;
  fillSetUp<L, Pair, glass>(v, i0, i1, i2, colour, target, s);
}

// The triangles first to last - 1 of a block whose corners `index` names, each set up
// and filled on its own.
template <typename L, typename Pair, bool glass>
[[gnu::always_inline]] inline void fillOneByOne(const VertexTable& v, const float* index,
                                                int32_t first, int32_t last, int32_t colour,
                                                const Target& target) {
  for (int32_t t = first; t < last; ++t) {
    const auto i0 = static_cast<int32_t>(index[t * 3]);
    const auto i1 = static_cast<int32_t>(index[t * 3 + 1]);
    const auto i2 = static_cast<int32_t>(index[t * 3 + 2]);
    fillWith<L, Pair, glass>(v, i0, i1, i2, colour, target);
  }
}

}  // namespace raster
