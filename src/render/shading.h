// The lighting of the vertex stage written once for any vector width: `L` supplies the
// lanes (L::F holds L::width floats) and their operations, and each lane computes
// exactly what lightOne does, in the same order. light.cpp instantiates it for four
// lanes and light_wide.cpp, under a wider instruction set, for eight.
#pragma once

#include "render/raster.h"

namespace raster {

// Light directions and weights; the same literals serve every path.
inline constexpr float keyX = 0.62f, keyY = 0.62f, keyZ = 0.49f;    // key: + x, + y, - z
inline constexpr float fillX = 0.45f, fillY = 0.63f, fillZ = 0.62f; // fill: - x, + y, + z
inline constexpr float highX = 0.25f, highY = 0.38f, highZ = 0.89f; // highlight: - x, + y, + z

// a * b + c * d + e * f, the first two products summed before the third is added.
template <typename L, typename F = typename L::F>
[[gnu::always_inline]] inline F dotLanes(F a, F b, F c, F d, F e, F f) {
  return L::add(L::add(L::mul(a, b), L::mul(c, d)), L::mul(e, f));
}

// Vertices i to i + L::width - 1 from their positions and normals, one lane each.
template <typename L>
[[gnu::always_inline]] inline void lightLanes(const Transform& t, typename L::F px,
                                              typename L::F py, typename L::F pz,
                                              typename L::F nx, typename L::F ny,
                                              typename L::F nz, VertexTable& out, int32_t i) {
  using F = typename L::F;
  const float* m = t.m;
  const float* n = t.n;
  const F X = L::add(dotLanes<L>(L::all(m[0]), px, L::all(m[1]), py, L::all(m[2]), pz), L::all(m[3]));
  const F Y = L::add(dotLanes<L>(L::all(m[4]), px, L::all(m[5]), py, L::all(m[6]), pz), L::all(m[7]));
  const F Z = L::add(dotLanes<L>(L::all(m[8]), px, L::all(m[9]), py, L::all(m[10]), pz), L::all(m[11]));

  F Nx = dotLanes<L>(L::all(n[0]), nx, L::all(n[1]), ny, L::all(n[2]), nz);
  F Ny = dotLanes<L>(L::all(n[3]), nx, L::all(n[4]), ny, L::all(n[5]), nz);
  F Nz = dotLanes<L>(L::all(n[6]), nx, L::all(n[7]), ny, L::all(n[8]), nz);
  const F length = L::sqrt(L::add(dotLanes<L>(Nx, Nx, Ny, Ny, Nz, Nz), L::all(1e-10f)));
  Nx = L::div(Nx, length);
  Ny = L::div(Ny, length);
  Nz = L::div(Nz, length);

  const F zero = L::all(0.0f);
  // max(a, zero) is a > 0 ? a : 0, like positive() of the one-by-one path.
  const F key = L::max(
      L::sub(L::add(L::mul(L::all(keyX), Nx), L::mul(L::all(keyY), Ny)), L::mul(L::all(keyZ), Nz)),
      zero);
  const F fill = L::max(dotLanes<L>(L::all(-fillX), Nx, L::all(fillY), Ny, L::all(fillZ), Nz), zero);
  F high = L::max(dotLanes<L>(L::all(-highX), Nx, L::all(highY), Ny, L::all(highZ), Nz), zero);
  for (int k = 0; k < 4; ++k) high = L::mul(high, high);  // sixteenth power

  L::storePoints(out.point + 2 * i, L::add(L::all(t.cx), L::mul(L::all(t.s), X)),
                 L::sub(L::all(t.cy), L::mul(L::all(t.s), L::sub(Y, L::all(0.15f)))));
  L::store(out.depth + i, L::add(Z, L::all(5.0f)));
  const F shade = L::add(L::add(L::all(0.77f), L::mul(L::all(0.13f), Ny)), L::mul(L::all(0.31f), key));
  L::store(out.shade + i, L::add(shade, L::mul(L::all(0.29f), fill)));
  L::store(out.glow + i,
           L::add(L::add(L::all(6.0f), L::mul(L::all(17.0f), key)), L::mul(L::all(14.0f), high)));
}

// Whether each of the n floats from `f` on is a number: a NaN is not at least itself.
template <typename L>
[[gnu::always_inline]] inline bool allNumbers(const float* f, int32_t n) {
  typename L::F numbers = L::notLess(L::all(0.0f), L::all(0.0f));
  int32_t i = 0;
  for (; i + L::width <= n; i += L::width) {
    const typename L::F x = L::load(f + i, nullptr);
    numbers = L::andF(numbers, L::notLess(x, x));
  }
  bool all = L::bits(numbers) == (1 << L::width) - 1;
  for (; i < n; ++i) all = all && f[i] == f[i];
  return all;
}

}  // namespace raster
