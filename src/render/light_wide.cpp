// The vertex stage on eight lanes, for processors with AVX2: the lighting of light.cpp
// compiled for the wider instruction set (twice, as fill_wide.cpp is), which paint uses
// only when the processor has it. Fused multiply-add stays off, so each lane gives the
// bits of lightOne.
#include <immintrin.h>

#include "render/raster.h"

#include "render/eight_lanes_begin.h"

#include "render/lanes_wide.h"
#include "render/shading.h"

namespace raster {
namespace {

// Vertex k (0 to 7) of the 48 floats at `v` is row k of an 8 x 6 table; its columns come
// from loading rows k and k + 4 into the two halves of one register, then the 4 x 4
// transposes of lightFour on both halves at once.
void lightEight(const Transform& t, const float* v, VertexTable& out, int32_t i) {
  const auto rows = [v](int32_t at) {
    return _mm256_loadu2_m128(v + at + 24, v + at);
  };
  __m256 px = rows(0), py = rows(6), pz = rows(12), nx = rows(18);
  __m256 z2 = rows(2), n2 = rows(8), ny = rows(14), nz = rows(20);
  const auto transpose = [](__m256& a, __m256& b, __m256& c, __m256& d) {
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    b = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    c = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
    d = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  };
  transpose(px, py, pz, nx);
  transpose(z2, n2, ny, nz);
  lightLanes<Wide>(t, px, py, pz, nx, ny, nz, out, i);
}

}  // namespace

void RASTER_EIGHT::lightBlock(const Transform& t, const float* vertices, int32_t nv,
                              VertexTable& out) {
  int32_t i = 0;
  for (; i + 8 <= nv; i += 8) lightEight(t, vertices + i * vertexFloats, out, i);
  for (; i + 4 <= nv; i += 4) lightFour(t, vertices + i * vertexFloats, out, i);
  for (; i < nv; ++i) lightOne(t, vertices + i * vertexFloats, out, i);
  out.shadesAreNumbers = allNumbers<Wide>(out.shade, nv);
}

}  // namespace raster

#include "render/eight_lanes_end.h"
