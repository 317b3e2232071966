// The triangle stage on four lanes (SSE2, which every x86-64 processor has): front
// faces only, the rows of the bounding box narrowed to the columns that can be inside,
// barycentric weights, a strict depth test, then shading or the glass tint.
#include "render/lanes_narrow.h"
#include "render/raster.h"
#include "render/scan.h"

namespace raster {

void fillBlock(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
               bool glass, const Target& target) {
  if (glass)
    fillOneByOne<Narrow, Narrow, true>(v, index, 0, triangles, 0, target);
  else
    fillOneByOne<Narrow, Narrow, false>(v, index, 0, triangles, colour, target);
}

void refreshCoarse(CoarseDepth& c, const float* depth, int32_t size, const Box& box) {
  refreshTiles<Narrow>(c, depth, size, box);
}

}  // namespace raster
