// paint: the draw list of a posed model into pixels, through the vertex and triangle
// stages. The scratch buffers are static and sized for the largest frame and block,
// so a frame allocates nothing.
#include <algorithm>

#include "native/tovi.h"
#include "render/coarse_depth.h"
#include "render/raster.h"
#include "render/triangle.h"

namespace {

using namespace raster;

// Spare entries: the triangle stage works on up to eight depth values at a time.
float depthBuffer[maxSide * maxSide + groupSpare];
VertexTable vertices;
CoarseDepth coarse;

// The depth buffer is 0 everywhere outside `dirty`, a box of a frame of side dirtySide:
// what the last paint touched. Clearing only that box spares most of the buffer.
Box dirty;
int32_t dirtySide = 0;

void clearDepth() {
  clearBox(depthBuffer, sizeof(float), dirtySide, dirty);
  dirty = Box{};
}

}  // namespace

raster::Box raster::paintedBox() { return dirty; }

void paint(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels, int32_t size,
           int32_t span, int32_t cx, int32_t cy) {
  if (size < 1 || size > maxSide) return;
  clearDepth();
  dirtySide = size;
  resetCoarse(coarse, size);
  const float s = static_cast<float>(span) * 0.25f;
  for (int32_t e = 0; e < entries; ++e) {
    const float* entry = draws + static_cast<size_t>(e) * drawFloats;
    const float* block = mesh + static_cast<int32_t>(entry[0]);
    const int32_t nv = static_cast<int32_t>(block[0]);
    const int32_t ni = static_cast<int32_t>(block[1]);
    if (nv > maxVertices) continue;
    const int32_t colour = static_cast<int32_t>(entry[1]);
    const bool glass = entry[2] != 0.0f;

    const Transform t =
        transformOf(entry + 3, s, static_cast<float>(cx), static_cast<float>(cy));
    lightBlockWith(lanes, t, block + 2, nv, vertices);

    const float* index = block + 2 + static_cast<size_t>(std::max(nv, 0)) * vertexFloats;
    const int32_t triangles = std::max(ni, 0) / 3;
    Box touched;
    const Target target{pixels, depthBuffer, size, &touched, &coarse};
    fillBlockWith(lanes, vertices, index, triangles, colour, glass, target);
    if (touched.rowFirst > touched.rowLast) continue;
    touch(dirty, touched);
    // The next block's triangles are weighed against what this one drew.
    if (!coarse.spoilt && e + 1 < entries)
      refreshCoarseWith(lanes, coarse, depthBuffer, size, touched);
  }
}
