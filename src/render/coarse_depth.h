// The least depth of every tile of 8 × 8 pixels of the frame, brought up to date after
// each block. A triangle that can come no nearer than the least depth of every tile its
// box touches draws nothing (the depth test leaves a pixel alone when the buffer
// already holds z or more), so it is dropped before its pixels are scanned. In a posed
// model many front faces lie wholly behind parts drawn before them (a fifth of the mint
// astronaut's).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/raster.h"

namespace raster {

struct CoarseDepth {
  static constexpr int32_t shift = 3, tile = 1 << shift;
  float least[(maxSide / tile) * (maxSide / tile)];
  int32_t across;  // tiles per row of the frame
  // Set once a triangle with a corner far from the frame or a depth beyond +-2^100 may
  // have been drawn: its depths may be NaN, over which anything is drawn, and the tiles
  // would not show it. From then on the tiles are neither brought up to date nor asked.
  bool spoilt;
};
static_assert(maxSide % CoarseDepth::tile == 0);

// Every tile at 0, the cleared buffer's depth, for a frame of side `size`.
inline void resetCoarse(CoarseDepth& c, int32_t size) {
  c.across = (size + CoarseDepth::tile - 1) >> CoarseDepth::shift;
  c.spoilt = false;
  std::fill_n(c.least, static_cast<size_t>(c.across) * c.across, 0.0f);
}

// The least of the depth buffer's values in the tiles that `box` touches, L::width at a
// time; the buffer (of a frame of side `size`) holds no NaN while the tiles are not
// spoilt. A tile past the frame's right edge reads the next row's first pixels (or,
// after the last row, the buffer's spare entries): other depths, which only lower the
// least.
template <typename L>
[[gnu::always_inline]] inline void refreshTiles(CoarseDepth& c, const float* depth,
                                                int32_t size, const Box& box) {
  constexpr int32_t shift = CoarseDepth::shift, tile = CoarseDepth::tile;
  static_assert(tile % L::width == 0 && tile - 1 <= groupSpare);
  const int32_t tx0 = box.colFirst >> shift, tx1 = box.colLast >> shift;
  for (int32_t ty = box.rowFirst >> shift; ty <= box.rowLast >> shift; ++ty) {
    const int32_t r0 = ty << shift, rows = std::min(size - r0, tile);
    float* const out = c.least + ty * c.across;
    for (int32_t tx = tx0; tx <= tx1; ++tx) {
      const float* at = depth + static_cast<size_t>(r0) * size + (tx << shift);
      typename L::F least = L::all(INFINITY);
      for (int32_t r = 0; r < rows; ++r, at += size)
        for (int32_t k = 0; k < tile; k += L::width)
          least = L::min(least, L::load(at + k, nullptr));
      out[tx] = L::least(least);
    }
  }
}

// Whether a triangle whose clipped box is rows rowFirst to rowLast, columns colFirst to
// colLast, and whose corners have depths d0 to d2 is drawn nowhere, by the tiles of `c`
// (null: nothing is dropped). `near` is whether every corner lies within `reach`.
//
// In a pixel it draws, the weights are 0 or more and, being rounded, sum to 1 within a
// few units in the last place, so its depth is at most the greatest corner depth plus
// 2^-18 of the largest magnitude (plus 2^-120 for products rounded to subnormals); every
// tile it touches must hold that much or more. That holds only when every weight and
// depth is finite: for corners near the frame and depths within +-2^100. Any other
// triangle spoils the tiles instead.
[[gnu::always_inline]] inline bool hiddenBy(CoarseDepth* c, bool near, int32_t rowFirst,
                                            int32_t rowLast, int32_t colFirst, int32_t colLast,
                                            float d0, float d1, float d2) {
  if (!c || c->spoilt) return false;
  const float magnitude = std::max({std::abs(d0), std::abs(d1), std::abs(d2)});
  if (!near || !(magnitude < 0x1p100f)) {
    c->spoilt = true;
    return false;
  }
  const float bound = std::max({d0, d1, d2}) + magnitude * 0x1p-18f + 0x1p-120f;
  constexpr int32_t shift = CoarseDepth::shift;
  const float* row = c->least + (rowFirst >> shift) * c->across;
  const int32_t tx0 = colFirst >> shift, tx1 = colLast >> shift;
  const int32_t rows = (rowLast >> shift) - (rowFirst >> shift);
  for (int32_t ty = 0; ty <= rows; ++ty, row += c->across)
    for (int32_t tx = tx0; tx <= tx1; ++tx)
      if (!(bound <= row[tx])) return false;
  return true;
}

}  // namespace raster
