// Which lane set of the vertex and triangle stages the processor runs, and the stages
// through a chosen set.
#include "render/raster.h"

raster::Lanes raster::fastestLanes() {
  __builtin_cpu_init();  // may run before the constructors that would do it
  // The run-time library also checks that the system saves the wider registers.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
    return Lanes::eightAvx512;
  if (__builtin_cpu_supports("avx2")) return Lanes::eight;
  return Lanes::four;
}

raster::Lanes raster::lanes = fastestLanes();

void raster::lightBlockWith(Lanes set, const Transform& t, const float* vertices, int32_t nv,
                            VertexTable& out) {
  switch (set) {
    case Lanes::eightAvx512: return avx512::lightBlock(t, vertices, nv, out);
    case Lanes::eight: return avx2::lightBlock(t, vertices, nv, out);
    case Lanes::four: break;
  }
  lightBlock(t, vertices, nv, out);
}

void raster::fillBlockWith(Lanes set, const VertexTable& v, const float* index,
                           int32_t triangles, int32_t colour, bool glass, const Target& target) {
  switch (set) {
    case Lanes::eightAvx512: return avx512::fillBlock(v, index, triangles, colour, glass, target);
    case Lanes::eight: return avx2::fillBlock(v, index, triangles, colour, glass, target);
    case Lanes::four: break;
  }
  fillBlock(v, index, triangles, colour, glass, target);
}

void raster::refreshCoarseWith(Lanes set, CoarseDepth& c, const float* depth, int32_t size,
                               const Box& box) {
  switch (set) {
    case Lanes::eightAvx512: return avx512::refreshCoarse(c, depth, size, box);
    case Lanes::eight: return avx2::refreshCoarse(c, depth, size, box);
    case Lanes::four: break;
  }
  refreshCoarse(c, depth, size, box);
}
