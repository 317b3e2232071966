// The pixel work of the triangle stage, written once for any vector width: `L` supplies
// the lanes (L::width floats or 32-bit integers at once) and their operations. Each
// lane computes exactly what the one-pixel formulas give, in the same order, so the
// result does not depend on how a row is split into groups.
//
// Only templates live here: fill.cpp instantiates them for 4 lanes and fill_wide.cpp,
// which includes this file under a wider instruction set, for 8, so no compiled
// function is shared between the two.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "render/coarse_depth.h"
#include "render/triangle.h"

namespace raster {

// dx * e2y and dx * e1y of every column of the box being scanned, dx = col + 0.5 - x0:
// the same for every row, so worked out once per triangle. Room for a group that starts
// at the last column.
alignas(32) inline float columnE2y[maxSide + groupSpare + 1];
alignas(32) inline float columnE1y[maxSide + groupSpare + 1];

// The L::width pixels worked on at once: L::rows rows of L::columns.
template <typename L>
struct Group {
  typename L::F u, v, w;  // weights of corners 1, 2 and 0
  typename L::F draw;     // all ones in lanes inside, in the run and nearer than the buffer
};

// (centre - origin) times a and times b in each lane, with `centre` the lanes' columns
// or rows plus 0.5 as floats: exact below 2^23, whether converted or stepped.
template <typename L>
[[gnu::always_inline]] inline void axisTermsAt(typename L::F centre, float origin, float a,
                                               float b, typename L::F& timesA,
                                               typename L::F& timesB) {
  const typename L::F d = L::sub(centre, L::all(origin));
  timesA = L::mul(d, L::all(a));
  timesB = L::mul(d, L::all(b));
}

// (at + offsets + 0.5 - origin) times a and times b in each lane: the terms of the
// weight numerators along one axis, for the lanes' columns or their rows.
template <typename L>
[[gnu::always_inline]] inline void axisTerms(int32_t at, typename L::I offsets, float origin,
                                             float a, float b, typename L::F& timesA,
                                             typename L::F& timesB) {
  axisTermsAt<L>(L::add(L::toFloat(L::addI(L::allI(at), offsets)), L::all(0.5f)), origin, a, b,
                 timesA, timesB);
}

// dx * e2y and dx * e1y of the lanes' columns, col plus `offsets`, dx = col + 0.5 - x0:
// the same in every row.
template <typename L>
[[gnu::always_inline]] inline void columnTerms(const Setup& s, int32_t col,
                                               typename L::I offsets, typename L::F& e2y,
                                               typename L::F& e1y) {
  axisTerms<L>(col, offsets, s.x0, s.e2y, s.e1y, e2y, e1y);
}

// dy * e2x and dy * e1x of the rows of a group whose first row is `row`, dy = row + 0.5 -
// y0 for each lane's row (`laneRows` above the first).
template <typename L>
[[gnu::always_inline]] inline void rowTerms(const Setup& s, int32_t row,
                                            typename L::I laneRows, typename L::F& dyE2x,
                                            typename L::F& dyE1x) {
  axisTerms<L>(row, laneRows, s.y0, s.e2x, s.e1x, dyE2x, dyE1x);
}

// The triangle's constants, each in every lane, set up once per triangle.
// A group is L::rows rows of L::columns pixels; lane k is column k % L::columns of row
// k / L::columns.
template <typename L>
struct Constants {
  typename L::F area, d0, d1, d2;
  typename L::I offsets;
  Constants(float area, float d0, float d1, float d2)
      : area(L::all(area)), d0(L::all(d0)), d1(L::all(d1)), d2(L::all(d2)),
        offsets(L::offsets()) {}
  // With the column table of the triangle's box, for groups of one row.
  explicit Constants(const Setup& s) : Constants(s.area, s.d0, s.d1, s.d2) {
    static_assert(L::rows == 1);
    for (int32_t col = s.colFirst; col <= s.colLast; col += L::width) {
      typename L::F e2y, e1y;
      columnTerms<L>(s, col, offsets, e2y, e1y);
      L::store(columnE2y + col, e2y);
      L::store(columnE1y + col, e1y);
    }
  }
};

// Stores `value` in the lanes set in `draw` and leaves the others as they are (`old`
// holds what they have): with masked stores where the lanes have them (AVX-512), which
// need neither the blend nor, for opaque pixels, the load of what was there.
template <typename L>
[[gnu::always_inline]] inline void storeDrawn(float* first, float* second, typename L::F draw,
                                              typename L::F value, typename L::F old) {
  if constexpr (requires { L::storeMasked(first, second, draw, value); })
    L::storeMasked(first, second, draw, value);
  else
    L::store(first, second, L::select(draw, value, old));
}

// The weights u, v and w of a group from its weight numerators; returns all ones in the
// lanes outside the triangle. `finite`: the triangle's corners are near, so that every
// numerator and weight is a finite number, and the least of the three weights is below
// 0 exactly when one of them is; a NaN weight, which counts as inside, would hide the
// others from that test.
template <typename L, bool finite = false>
[[gnu::always_inline]] inline typename L::F weights(typename L::F area, typename L::F nu,
                                                    typename L::F nv, Group<L>& g) {
  g.u = L::div(nu, area);
  g.v = L::div(nv, area);
  g.w = L::sub(L::sub(L::all(1.0f), g.u), g.v);
  const typename L::F zero = L::all(0.0f);
  // A weight of exactly 0 is inside, so shared edges belong to both triangles.
  if constexpr (finite) return L::less(L::min(L::min(g.u, g.v), g.w), zero);
  return L::orF(L::orF(L::less(g.u, zero), L::less(g.v, zero)), L::less(g.w, zero));
}

// The depth test of a weighed group whose corners have depths d0 to d2 (in every lane),
// over the depth buffer's values `old`; `inside` is all ones in the lanes inside the
// triangle that may be drawn. Returns the new depth, to be stored in the drawn lanes.
template <typename L>
[[gnu::always_inline]] inline typename L::F depthTest(typename L::F d0, typename L::F d1,
                                                      typename L::F d2, typename L::F inside,
                                                      typename L::F old, Group<L>& g) {
  const typename L::F z = L::add(L::add(L::mul(g.u, d1), L::mul(g.w, d0)), L::mul(g.v, d2));
  // Strict: a pixel whose buffer already holds z or more is left alone.
  g.draw = L::andNot(L::notLess(old, z), inside);
  return z;
}

// The weights and the depth test of a group from the weight numerators nu and nv of
// its lanes and the depth buffer's values `old` there; `inRun` is all ones in the
// lanes that may be drawn. Returns the new depth, to be stored in the drawn lanes.
template <typename L, bool finite>
[[gnu::always_inline]] inline typename L::F weigh(const Constants<L>& k, typename L::F nu,
                                                  typename L::F nv, typename L::F inRun,
                                                  typename L::F old, Group<L>& g) {
  const typename L::F outside = weights<L, finite>(k.area, nu, nv, g);
  return depthTest(k.d0, k.d1, k.d2, L::andNot(outside, inRun), old, g);
}

// Weights and depth test of the group of one row from col, up to column `last`; false
// when none is drawn. dyE2x and dyE1x are dy * e2x and dy * e1x of the row. Writes the
// new depth into the buffer, in the drawn lanes only.
template <typename L, bool finite>
[[gnu::always_inline]] inline bool cover(const Constants<L>& k, int32_t col, int32_t last,
                                         typename L::F dyE2x, typename L::F dyE1x,
                                         float* depth, Group<L>& g) {
  using F = typename L::F;
  F inRun;
  if constexpr (requires { L::runMask(1); })
    inRun = L::runMask(last + 1 - col);
  else
    inRun = L::lessI(k.offsets, L::allI(last + 1 - col));
  const F nu = L::sub(L::columnsAt(columnE2y + col), dyE2x);
  const F nv = L::sub(dyE1x, L::columnsAt(columnE1y + col));
  const F old = L::load(depth + col, nullptr);
  const F z = weigh<L, finite>(k, nu, nv, inRun, old, g);
  if (L::bits(g.draw) == 0) return false;
  // The buffer has spare entries past the last pixel, so a whole group can be stored.
  storeDrawn<L>(depth + col, nullptr, g.draw, z, old);
  return true;
}

// Writes the shaded pixels of a drawn group whose rows start at `first` and `second`
// (null for a group of one row), with `room` and `secondRoom` pixels left in them; a
// row with fewer than L::columns left touches only its own pixels.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void shadeGroup(const Group<L>& g, uint8_t* first,
                                              uint8_t* second, int32_t room,
                                              int32_t secondRoom, const Shader& shader) {
  constexpr int32_t n = L::width, columns = L::columns;
  if (room >= columns && (!second || secondRoom >= columns)) {
    if constexpr (requires { L::storeMaskedI(first, second, g.draw, L::allI(0)); }) {
      // Only the lanes drawn are written, so what was there is read only if it is used.
      const typename L::I old = Shader::readsOld ? L::loadI(first, second) : L::allI(0);
      L::storeMaskedI(first, second, g.draw, shader(g, old));
    } else {
      const typename L::I old = L::loadI(first, second);
      L::storeI(first, second, L::selectI(g.draw, shader(g, old), old));
    }
    return;
  }
  alignas(32) uint32_t px[n] = {};
  uint8_t* const starts[2] = {first, second};
  const int32_t rooms[2] = {room, secondRoom};
  for (int32_t r = 0; r < L::rows && starts[r]; ++r)
    std::memcpy(px + r * columns, starts[r], static_cast<size_t>(std::min(columns, rooms[r])) * 4);
  auto* const staged = reinterpret_cast<uint8_t*>(px);
  const typename L::I old = L::loadI(staged, staged + columns * 4);
  L::storeI(staged, staged + columns * 4, shader(g, old));
  const int drawn = L::bits(g.draw);
  for (int32_t lane = 0; lane < n; ++lane)
    if (drawn & (1 << lane))
      std::memcpy(starts[lane / columns] + (lane % columns) * 4, &px[lane], 4);
}

// The run of `row`, first to last, in groups of L::width pixels of that row.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void scanRow(const Setup& s, const Constants<L>& k, int32_t row,
                                           int32_t first, int32_t last, float* depthRow,
                                           uint8_t* pixelRow, int32_t size,
                                           const Shader& shader) {
  typename L::F dyE2x, dyE1x;
  rowTerms<L>(s, row, L::laneRows(), dyE2x, dyE1x);
  for (int32_t col = first; col <= last; col += L::width) {
    Group<L> g;
    if (!cover<L, Shader::finite>(k, col, last, dyE2x, dyE1x, depthRow, g)) continue;
    shadeGroup<L>(g, pixelRow + static_cast<size_t>(col) * 4, nullptr, size - col, 0, shader);
  }
}

// Scans the rows of a box wider than one group over the columns that can be inside;
// `shader(group, old)` gives the new pixels from the old ones.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void scan(const Setup& s, const Target& target,
                                        const Shader& shader) {
  const Constants<L> k(s);
  // Local copies: pixels are stored as bytes, which may alias anything, so values read
  // through references would be read again after every store.
  const int32_t stride = target.size, rowLast = s.rowLast;
  float* const depth = target.depth;
  uint8_t* const pixels = target.pixels;
  for (int32_t row = s.rowFirst; row <= rowLast; ++row) {
    int32_t first, last;
    if (!rowSpan(s, row, first, last)) continue;
    float* depthRow = depth + static_cast<size_t>(row) * stride;
    uint8_t* pixelRow = pixels + static_cast<size_t>(row) * stride * 4;
    // The next row's run starts near this one's: its cache lines are fetched while
    // this row is worked on.
    if (row + 1 <= rowLast) {
      __builtin_prefetch(depthRow + stride + first, 1);
      __builtin_prefetch(pixelRow + (static_cast<size_t>(stride) + first) * 4, 1);
    }
    scanRow<L>(s, k, row, first, last, depthRow, pixelRow, stride, shader);
  }
}

// A box no wider than one group of `L`, scanned whole, L::rows rows at a time: the
// group's columns, their terms and which of its lanes lie in the box are the same in
// every row.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void scanNarrow(const Setup& s, const Target& target,
                                              const Shader& shader) {
  using F = typename L::F;
  constexpr int32_t rows = L::rows;
  const Constants<L> k(s.area, s.d0, s.d1, s.d2);
  const int32_t stride = target.size, rowLast = s.rowLast, col = s.colFirst;
  const F inBox = L::lessI(k.offsets, L::allI(s.colLast + 1 - col));
  F e2yTerms, e1yTerms;
  columnTerms<L>(s, col, k.offsets, e2yTerms, e1yTerms);
  float* depthAt = target.depth + static_cast<size_t>(s.rowFirst) * stride + col;
  uint8_t* pixelAt = target.pixels + (static_cast<size_t>(s.rowFirst) * stride + col) * 4;
  // The centres of the lanes' rows as floats, stepped by the group's rows instead of
  // converted anew.
  F centres = L::add(L::toFloat(L::addI(L::allI(s.rowFirst), L::laneRows())), L::all(0.5f));
  // The weights of the group of rows `centres`; each group's are worked out before the
  // group above it is tested and shaded, so that its divisions start while that group's
  // arithmetic, which waits for its own divisions, fills the processor.
  const auto weighRows = [&](Group<L>& g) {
    F dyE2x, dyE1x;
    axisTermsAt<L>(centres, s.y0, s.e2x, s.e1x, dyE2x, dyE1x);
    return weights<L, Shader::finite>(k.area, L::sub(e2yTerms, dyE2x), L::sub(dyE1x, e1yTerms), g);
  };
  Group<L> next;
  F nextOutside = weighRows(next);
  for (int32_t row = s.rowFirst; row <= rowLast;
       row += rows, depthAt += rows * stride, pixelAt += static_cast<size_t>(rows) * stride * 4) {
    Group<L> g = next;
    const F outside = nextOutside;
    centres = L::add(centres, L::all(rows));
    nextOutside = weighRows(next);
    F inRun = inBox;
    float* depthNext = nullptr;
    uint8_t* pixelNext = nullptr;
    if constexpr (rows > 1) {
      // The second row's lanes are off below the box, and nothing of that row is read
      // or written.
      if (row + 1 <= rowLast) {
        depthNext = depthAt + stride;
        pixelNext = pixelAt + static_cast<size_t>(stride) * 4;
      } else {
        inRun = L::andF(inRun, L::firstRow());
      }
    }
    const F old = L::load(depthAt, depthNext);
    const F z = depthTest(k.d0, k.d1, k.d2, L::andNot(outside, inRun), old, g);
    // No test for an empty group: nearly half of these groups are empty, in no pattern a
    // processor can predict, and a mispredicted branch costs more than storing the old
    // depth values and pixels back unchanged (or, with masked stores, nothing).
    storeDrawn<L>(depthAt, depthNext, g.draw, z, old);
    shadeGroup<L>(g, pixelAt, pixelNext, stride - col, stride - col, shader);
  }
}

// The one group of a box no wider than L::columns and no taller than L::rows, weighed
// before the rest of the set-up: half of a model's smallest triangles cross no pixel
// centre and are dropped on that, and the others are drawn from the same weights.
template <typename L>
struct OneGroup {
  Group<L> g;
  typename L::F inside;  // all ones in the lanes in the box and inside the triangle
};

// The weights that scanNarrow works out for the only group of such a box; false when no
// lane lies inside the triangle. `finite` as for weights().
template <typename L, bool finite>
[[gnu::always_inline]] inline bool weighOneGroup(const Setup& s, OneGroup<L>& one) {
  using F = typename L::F;
  const typename L::I offsets = L::offsets();
  F inRun = L::lessI(offsets, L::allI(s.colLast + 1 - s.colFirst));
  if constexpr (L::rows > 1)
    if (s.rowFirst == s.rowLast) inRun = L::andF(inRun, L::firstRow());
  F e2yTerms, e1yTerms, dyE2x, dyE1x;
  columnTerms<L>(s, s.colFirst, offsets, e2yTerms, e1yTerms);
  rowTerms<L>(s, s.rowFirst, L::laneRows(), dyE2x, dyE1x);
  const F outside = weights<L, finite>(L::all(s.area), L::sub(e2yTerms, dyE2x),
                                      L::sub(dyE1x, e1yTerms), one.g);
  one.inside = L::andNot(outside, inRun);
  return L::bits(one.inside) != 0;
}

// The depth test and the pixels of a group weighed by weighOneGroup, once the corners'
// depths are set up: what scanNarrow does for it, without weighing it again.
template <typename L, typename Shader>
[[gnu::always_inline]] inline void drawOneGroup(const Setup& s, const Target& target,
                                                OneGroup<L>& one, const Shader& shader) {
  using F = typename L::F;
  const int32_t stride = target.size, col = s.colFirst;
  float* const depthAt = target.depth + static_cast<size_t>(s.rowFirst) * stride + col;
  uint8_t* const pixelAt = target.pixels + (static_cast<size_t>(s.rowFirst) * stride + col) * 4;
  float* depthNext = nullptr;
  uint8_t* pixelNext = nullptr;
  if constexpr (L::rows > 1)
    if (s.rowLast > s.rowFirst) {
      depthNext = depthAt + stride;
      pixelNext = pixelAt + static_cast<size_t>(stride) * 4;
    }
  Group<L>& g = one.g;
  const F old = L::load(depthAt, depthNext);
  const F z = depthTest(L::all(s.d0), L::all(s.d1), L::all(s.d2), one.inside, old, g);
  // No test for an empty group, as in scanNarrow.
  storeDrawn<L>(depthAt, depthNext, g.draw, z, old);
  shadeGroup<L>(g, pixelAt, pixelNext, stride - col, stride - col, shader);
}

// The runs of the rows of the box being scanned, as column offsets from its first
// column; a row without a run has last < first. Room for a last block of four rows.
alignas(16) inline int32_t runFirsts[maxSide + 4];
alignas(16) inline int32_t runLasts[maxSide + 4];

// A narrowed triangle: the runs of all its rows first, worked out four rows at a time
// by `P::rowSpans`; then the rows in order, two at once in a group of `P` lanes (the
// first row in the low lanes) where both runs are at most P::columns pixels, the others
// through the groups of `L`, one row after the other.
template <typename L, typename P, typename Shader>
[[gnu::always_inline]] inline void scanPaired(const Setup& s, const Target& target,
                                              const Shader& shader) {
  constexpr int32_t columns = P::columns;
  const int32_t rows = s.rowLast - s.rowFirst + 1;
  for (int32_t r = 0; r < rows; r += 4) P::rowSpans(s, s.rowFirst + r, runFirsts + r, runLasts + r);
  const Constants<L> k(s);
  const Constants<P> kp(s.area, s.d0, s.d1, s.d2);
  const int32_t stride = target.size, colFirst = s.colFirst;
  const typename P::I laneRows = P::laneRows();
  for (int32_t r = 0; r < rows;) {
    const int32_t row = s.rowFirst + r;
    const int32_t f0 = colFirst + runFirsts[r], l0 = colFirst + runLasts[r];
    float* depth0 = target.depth + static_cast<size_t>(row) * stride;
    uint8_t* pixels0 = target.pixels + static_cast<size_t>(row) * stride * 4;
    const int32_t f1 = colFirst + runFirsts[r + 1], l1 = colFirst + runLasts[r + 1];
    if (r + 1 < rows && l0 >= f0 && l1 >= f1 && l0 - f0 < columns && l1 - f1 < columns) {
      r += 2;
      float* depth1 = depth0 + stride;
      uint8_t* pixels1 = pixels0 + static_cast<size_t>(stride) * 4;
      typename P::F dyE2x, dyE1x;
      rowTerms<P>(s, row, laneRows, dyE2x, dyE1x);
      const typename P::F inRun = P::twoRunMasks(l0 + 1 - f0, l1 + 1 - f1);
      const typename P::F nu = P::sub(P::load(columnE2y + f0, columnE2y + f1), dyE2x);
      const typename P::F nv = P::sub(dyE1x, P::load(columnE1y + f0, columnE1y + f1));
      // The first row's four values are stored before the second's: where a run ends
      // near the end of a row they may overlap the start of the next, and come back
      // unchanged.
      const typename P::F old = P::load(depth0 + f0, depth1 + f1);
      Group<P> g;
      const typename P::F z = weigh<P, Shader::finite>(kp, nu, nv, inRun, old, g);
      if (P::bits(g.draw) == 0) continue;
      storeDrawn<P>(depth0 + f0, depth1 + f1, g.draw, z, old);
      shadeGroup<P>(g, pixels0 + static_cast<size_t>(f0) * 4, pixels1 + static_cast<size_t>(f1) * 4,
                    stride - f0, stride - f1, shader);
      continue;
    }
    ++r;
    if (l0 >= f0) scanRow<L>(s, k, row, f0, l0, depth0, pixels0, stride, shader);
  }
}

// The channels of a part's colour (0xRRGGBB) in every lane, worked out once per block.
template <typename L>
struct Channels {
  typename L::F red, green, blue;
  explicit Channels(int32_t colour)
      : red(L::all(static_cast<float>(colour >> 16))),
        green(L::all(static_cast<float>((colour >> 8) & 0xFF))),
        blue(L::all(static_cast<float>(colour & 0xFF))) {}
};

// An opaque part: the weighted shade and glow of the corners on the part's colour.
// `finite`: the weights are finite and the corners' shades are numbers (see
// VertexTable::shadesAreNumbers), so that with weights from 0 to 1 every channel of a
// drawn pixel comes to a number from 0 to about 440 before its cut at 255. `grey`: the
// colour's three channels are equal, so the shade times each is one product.
template <typename L, bool finiteWeights = false, bool grey = false>
struct Opaque {
  static constexpr bool readsOld = false, finite = finiteWeights;
  using F = typename L::F;
  F red, green, blue, s0, s1, s2, g0, g1, g2;

  Opaque(const VertexTable& v, int32_t i0, int32_t i1, int32_t i2, const Channels<L>& colour)
      : red(colour.red), green(colour.green), blue(colour.blue), s0(L::all(v.shade[i0])),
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
    F b, gr, r;
    if constexpr (grey) {
      // The three channels of the colour are one: their product with the shade is too.
      const F lit = L::mul(sh, green);
      b = L::add(L::mul(lit, L::all(0.96f)), gl);
      gr = L::add(lit, gl);
      r = L::add(L::mul(lit, L::all(1.04f)), gl);
    } else {
      b = L::add(L::mul(L::mul(sh, blue), L::all(0.96f)), gl);
      gr = L::add(L::mul(sh, green), gl);
      r = L::add(L::mul(L::mul(sh, red), L::all(1.04f)), gl);
    }
    // Channels known to lie from 0 to below 2^31 need no cut before their conversion:
    // the packing saturates them at 255 on its way to bytes.
    if constexpr (finite && requires { L::packChannels(L::allI(0), L::allI(0), L::allI(0)); })
      return L::packChannels(L::truncate(b), L::truncate(gr), L::truncate(r));
    return L::orI(L::orI(channel(b), L::template shiftLeft<8>(channel(gr))),
                  L::orI(L::template shiftLeft<16>(channel(r)), L::allI(-16777216)));
  }
};

// Glass: over something, 9/10 of it plus a tenth of a pale cyan, alpha kept; over
// nothing, a faint premultiplied blue-grey.
template <typename L, bool finiteWeights = false>
struct Glass {
  static constexpr bool readsOld = true, finite = finiteWeights;
  template <typename G>
  [[gnu::always_inline]] typename L::I operator()(const G&, typename L::I old) const {
    return L::glass(old);
  }
};

// The shader of a triangle of an opaque part, or of glass, on the lanes of `L`; `finite`
// and `grey` as for Opaque.
template <typename L, bool glass, bool finite = false, bool grey = false>
[[gnu::always_inline]] inline auto shaderOf(const VertexTable& v, int32_t i0, int32_t i1,
                                            int32_t i2, const Channels<L>& colour) {
  if constexpr (glass)
    return Glass<L, finite>();
  else
    return Opaque<L, finite, grey>(v, i0, i1, i2, colour);
}

// A set-up triangle of an opaque part, or of glass, through the lanes of `L`, and those
// of `Pair` (two rows at once) for a box no wider than Pair's groups and for rows whose
// runs are that short.
template <typename L, typename Pair, bool glass, bool finite = false, bool grey = false>
[[gnu::always_inline]] inline void fillSetUp(const VertexTable& v, int32_t i0, int32_t i1,
                                             int32_t i2, const Channels<L>& colour,
                                             const Target& target,
                                             const Setup& s) {
  const auto shader = shaderOf<L, glass, finite, grey>(v, i0, i1, i2, colour);
  if constexpr (Pair::rows > 1)
    if (s.colLast - s.colFirst < Pair::columns) return scanNarrow<Pair>(s, target, shader);
  if (s.colLast - s.colFirst < L::width) return scanNarrow<L>(s, target, shader);
  if constexpr (Pair::rows > 1)
    if (s.narrowed) return scanPaired<L, Pair>(s, target, shader);
  scan<L>(s, target, shader);
}

// A triangle of an opaque part, or of glass, set up and filled as fillSetUp does.
template <typename L, typename Pair, bool glass>
[[gnu::always_inline]] inline void fillWith(const VertexTable& v, int32_t i0, int32_t i1,
                                            int32_t i2, const Channels<L>& colour,
                                            const Target& target) {
  Setup s;
  if (!setUp(v, i0, i1, i2, target.size, L::width, s)) return;
  touch(*target.touched, {s.rowFirst, s.rowLast, s.colFirst, s.colLast});
  if (hiddenBy(target.coarse, s.near, s.rowFirst, s.rowLast, s.colFirst, s.colLast, s.d0, s.d1,
               s.d2))
    return;
  fillSetUp<L, Pair, glass>(v, i0, i1, i2, colour, target, s);
}

// The triangles first to last - 1 of a block whose corners `index` names, each set up
// and filled on its own.
template <typename L, typename Pair, bool glass>
[[gnu::always_inline]] inline void fillOneByOne(const VertexTable& v, const float* index,
                                                int32_t first, int32_t last, int32_t colour,
                                                const Target& target) {
  const Channels<L> channels(colour);
  for (int32_t t = first; t < last; ++t) {
    const auto i0 = static_cast<int32_t>(index[t * 3]);
    const auto i1 = static_cast<int32_t>(index[t * 3 + 1]);
    const auto i2 = static_cast<int32_t>(index[t * 3 + 2]);
    fillWith<L, Pair, glass>(v, i0, i1, i2, channels, target);
  }
}

}  // namespace raster
