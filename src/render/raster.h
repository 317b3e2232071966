// Pieces of the software rasteriser behind paint: the vertex stage (transform and
// lighting) and the triangle stage (coverage, depth test, shading).
//
// Every value is computed in single precision in one fixed order, with no fused
// multiply-add, so the 4-wide and the one-by-one vertex paths, the 4-wide and the
// 8-wide triangle stages in either encoding, and the Linux and Windows builds, produce
// the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace raster {

inline constexpr int32_t maxSide = 1024;         // largest frame side
inline constexpr int32_t maxVertices = 40000;    // largest geometry block
inline constexpr int32_t drawFloats = 15;        // floats per draw entry
inline constexpr int32_t vertexFloats = 6;       // position then normal

// The transformed vertices of the block being drawn, one array per quantity (x and y
// together) so the vertex stage can store four or eight at a time.
struct VertexTable {
  // Screen x (pixels to the right) and y (pixels down) of vertex i at point[2 * i] and
  // point[2 * i + 1]: side by side, so that one 64-bit load fetches both.
  alignas(32) float point[2 * maxVertices];
  alignas(16) float depth[maxVertices];  // larger is nearer; 0 is the cleared buffer
  alignas(16) float shade[maxVertices];  // multiplies the part's colour
  alignas(16) float glow[maxVertices];   // added to every channel, 0 to 255 scale
  // Whether every shade of the block is a number. The vertex stage gives shades from 0.6
  // to 1.5 and glows from 6 to 38, but a normal that is not a number may give a NaN
  // shade (never a NaN glow: the light terms cut NaN to 0); the triangle stage's
  // shortest roads need numbers.
  bool shadesAreNumbers;
};

// What the vertex stage needs of one draw entry, worked out once per entry.
struct Transform {
  float m[12];   // the world matrix, row by row
  float n[9];    // its linear part with each column divided by its squared length
  float s;       // pixels per model unit
  float cx, cy;  // where world (0, 0.15) lands on screen
};

Transform transformOf(const float* matrix, float s, float cx, float cy);

// Transforms and lights vertex i from its six floats at `vertex`.
void lightOne(const Transform& t, const float* vertex, VertexTable& out, int32_t i);

// Vertices i to i + 3 from the 24 floats at `vertices`, four lanes at once; the same
// values as four calls of lightOne.
void lightFour(const Transform& t, const float* vertices, VertexTable& out, int32_t i);

// All nv vertices of a block: four at a time, the remainder one by one.
void lightBlock(const Transform& t, const float* vertices, int32_t nv, VertexTable& out);

// A rectangle of pixels, first to last inclusive; empty when first > last.
struct Box {
  int32_t rowFirst = 0, rowLast = -1, colFirst = 0, colLast = -1;
};

// Sets the entries of `box` in a square buffer of side `side`, `bytes` bytes each, to
// zero bytes: a cleared pixel and a depth of 0 alike.
inline void clearBox(void* buffer, size_t bytes, int64_t side, const Box& box) {
  const auto width = static_cast<size_t>(box.colLast - box.colFirst + 1) * bytes;
  for (int32_t row = box.rowFirst; row <= box.rowLast; ++row)
    std::memset(static_cast<uint8_t*>(buffer) + (static_cast<size_t>(row * side) + box.colFirst) * bytes,
                0, width);
}

// The box of the frame that the last paint may have changed (the boxes of the triangles
// it drew, within the frame); empty before the first. Outside it the frame is as paint
// found it.
Box paintedBox();

// The image a triangle is filled into, with its depth buffer. The depth buffer holds
// at least size * size + groupSpare floats: the triangle stage reads and writes up to
// eight at a time and may touch up to seven entries past the last pixel (rewriting
// them unchanged). It grows `touched` to cover every depth value it may change.
inline constexpr int32_t groupSpare = 7;
struct CoarseDepth;
struct Target {
  uint8_t* pixels;
  float* depth;
  int32_t size;
  Box* touched;
  // The least depths of the frame's tiles as they stood before this block (see
  // coarse_depth.h), or null: triangles hidden behind them are dropped.
  CoarseDepth* coarse = nullptr;
};

// Fills the `triangles` triangles of a block whose corners are the vertex-table
// entries named by `index` (three floats each, in draw order): an opaque part in
// `colour` (0xRRGGBB), or glass. Four pixels at a time.
void fillBlock(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
               bool glass, const Target& target);

// Brings the tiles of `c` that `box` touches up to date from the depth buffer of a frame
// of side `size`.
void refreshCoarse(CoarseDepth& c, const float* depth, int32_t size, const Box& box);

// The lane sets of the vertex and triangle stages: four lanes (SSE2, which every x86-64
// processor has), eight with AVX2, and the same eight in AVX-512's encodings, which
// run the same arithmetic a few percent faster. Each gives the same bytes.
enum class Lanes { four, eight, eightAvx512 };

// The fastest set this processor and its system can run.
Lanes fastestLanes();

// The set paint uses: fastestLanes() from the start. Tests set it to each set the
// processor runs, up to fastestLanes().
extern Lanes lanes;

// lightBlock and fillBlock through the stages of `set`, which the processor must run.
void lightBlockWith(Lanes set, const Transform& t, const float* vertices, int32_t nv,
                    VertexTable& out);
void fillBlockWith(Lanes set, const VertexTable& v, const float* index, int32_t triangles,
                   int32_t colour, bool glass, const Target& target);
void refreshCoarseWith(Lanes set, CoarseDepth& c, const float* depth, int32_t size,
                       const Box& box);

// The eight-lane stages, one namespace for each encoding: the same as lightBlock and
// fillBlock, eight vertices, pixels and triangles at a time. Only for processors that
// have the instruction set.
namespace avx2 {
void lightBlock(const Transform& t, const float* vertices, int32_t nv, VertexTable& out);
void fillBlock(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
               bool glass, const Target& target);
void refreshCoarse(CoarseDepth& c, const float* depth, int32_t size, const Box& box);
}  // namespace avx2
namespace avx512 {
void lightBlock(const Transform& t, const float* vertices, int32_t nv, VertexTable& out);
void fillBlock(const VertexTable& v, const float* index, int32_t triangles, int32_t colour,
               bool glass, const Target& target);
void refreshCoarse(CoarseDepth& c, const float* depth, int32_t size, const Box& box);
}  // namespace avx512

// Truncates toward zero, pinned to +-2^30 so coordinates far off screen cannot overflow.
inline int32_t truncate(float f) {
  if (!(f > -1073741824.0f)) return -1073741824;
  if (!(f < 1073741824.0f)) return 1073741824;
  return static_cast<int32_t>(f);
}

}  // namespace raster
