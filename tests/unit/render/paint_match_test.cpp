// paint against the plain reference, byte for byte, over random scenes; and a frame
// allocates nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "allocation_counter.h"
#include "lanes_fixture.h"
#include "native/tovi.h"
#include "render/paint_reference.h"
#include "render/raster.h"
#include "scene.h"

namespace {

// A few dozen parts like a posed model: spheres and flat-shaded shards in random
// places and colours, some of them grey (three equal channels, as white is) and some
// glass.
Scene randomModel(std::mt19937& random, int32_t parts) {
  Scene scene;
  int32_t round = sphere(scene, 13, 19);
  int32_t fine = sphere(scene, 21, 33);
  int32_t flat = shards(scene, random, 77);  // 231 vertices: not a multiple of four
  int32_t thin = slivers(scene, random, 200);
  std::uniform_int_distribution<int32_t> colour(0, 0xFFFFFF), pick(0, 9);
  for (int32_t k = 0; k < parts; ++k) {
    int32_t p = pick(random);
    int32_t g = p < 5 ? round : p < 7 ? fine : p < 9 ? flat : thin;
    bool glass = pick(random) == 0;
    const int32_t c = colour(random);
    scene.draw(g, pick(random) < 3 ? (c & 0xFF) * 0x010101 : c, glass, randomPlacement(random, 1.6f));
  }
  return scene;
}

struct Case {
  int32_t size, span, cx, cy;
  uint32_t seed;
  uint8_t background;
};

// paint and paintReference of `scene` into frames of side `size` filled with
// `background` must agree byte for byte, through every lane set.
void expectSameBytes(const Scene& scene, int32_t size, int32_t span, int32_t cx, int32_t cy,
                     uint8_t background = 0) {
  Image plain(size, background);
  paintReference(scene.mesh.data(), scene.draws.data(), scene.entries(), plain.bytes.data(),
                 size, span, cx, cy);
  eachLaneSet([&] {
    Image fast(size, background);
    paint(scene.mesh.data(), scene.draws.data(), scene.entries(), fast.bytes.data(), size, span,
          cx, cy);
    ASSERT_EQ(fast.bytes, plain.bytes);
  });
}

TEST(PaintMatchesReference, RandomScenesByteForByte) {
  const Case cases[] = {
      {840, 560, 420, 430, 1, 0},    {528, 352, 264, 264, 2, 0},  {1024, 682, 512, 500, 3, 0},
      {257, 171, 128, 128, 4, 0},    {64, 300, 10, 50, 5, 0},     {1, 1, 0, 0, 6, 0},
      {3, 2, 1, 1, 7, 0},            {512, 512, 256, 256, 8, 90}, {300, 2000, -100, 900, 9, 0},
      {64, 24, 32, 32, 10, 0},       {96, 1 << 26, 48, 48, 11, 0}, // tiny parts; corners past 2^24
      {840, 560, 420, 430, 12, 0},   {840, 560, 420, 430, 13, 0},  {528, 352, 264, 264, 14, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::mt19937 random(c.seed);
    Scene scene = randomModel(random, 70);
    expectSameBytes(scene, c.size, c.span, c.cx, c.cy, c.background);
  }
}

TEST(PaintMatchesReference, EachFrameStartsFromAnEmptyDepthBuffer) {
  // paint clears only what the frame before it touched: a frame after a larger, a
  // smaller or a shifted one must not see any of its depth. A second frame of the
  // same scene in the same place draws nothing where stale depth would hide it.
  struct Frame {
    int32_t size, cx, cy;
  };
  const Frame frames[] = {{1024, 512, 512}, {1024, 512, 512}, {300, 150, 150},
                          {840, 600, 300},  {840, 200, 500},  {1024, 900, 100},
                          {64, 32, 32},     {1024, 100, 900}};
  std::mt19937 random(21);
  Scene scene = randomModel(random, 40);
  eachLaneSet([&] {
    for (const Frame& f : frames) {
      SCOPED_TRACE(f.size * 10000 + f.cx);
      Image fast(f.size), plain(f.size);
      paint(scene.mesh.data(), scene.draws.data(), scene.entries(), fast.bytes.data(), f.size,
            f.size * 2 / 3, f.cx, f.cy);
      paintReference(scene.mesh.data(), scene.draws.data(), scene.entries(), plain.bytes.data(),
                     f.size, f.size * 2 / 3, f.cx, f.cy);
      ASSERT_EQ(fast.bytes, plain.bytes);
    }
  });
}

// A flat square of side 2 at model depth z, facing the viewer, as two triangles.
int32_t square(Scene& scene, float z) {
  return scene.block(
      {{-1, -1, z, 0, 0, 1}, {1, -1, z, 0, 0, 1}, {1, 1, z, 0, 0, 1}, {-1, 1, z, 0, 0, 1}},
      {0, 1, 2, 0, 2, 3});
}

// `count` small triangles of random shape and winding at model depth z, within the
// square of square().
int32_t crumbs(Scene& scene, std::mt19937& random, int32_t count, float z) {
  std::uniform_real_distribution<float> place(-0.95f, 0.95f), step(-0.05f, 0.05f);
  std::vector<Corner> corners;
  std::vector<int32_t> indices;
  for (int32_t t = 0; t < count; ++t) {
    const float x = place(random), y = place(random);
    for (int32_t k = 0; k < 3; ++k)
      corners.push_back({x + step(random), y + step(random), z, 0, 0, 1});
    indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
  }
  return scene.block(corners, indices);
}

TEST(PaintMatchesReference, TrianglesBehindEarlierPartsAtTheSameDepth) {
  // Triangles drawn after a part at their own depth: rounding puts some of their pixels
  // a hair in front of it and some a hair behind, and only the reference's per-pixel
  // test may decide. Small triangles over a square of the same depth, then a layer a
  // little in front, then the same triangles again, then as glass.
  std::mt19937 random(31);
  for (float z : {0.0f, 0.37f, -2.5f}) {
    SCOPED_TRACE(z);
    Scene scene;
    const int32_t small = crumbs(scene, random, 600, z);
    scene.draw(square(scene, z), 0x406080, false, identity());
    scene.draw(small, 0xC08040, false, identity());
    scene.draw(square(scene, z), 0x70A030, false, translation(0, 0, 1e-6f));
    scene.draw(small, 0x2040F0, false, translation(0, 0, 1e-6f));
    scene.draw(small, 0xFFFFFF, true, identity());
    expectSameBytes(scene, 264, 176, 132, 132);
  }
}

TEST(PaintMatchesReference, SmallTrianglesShowThroughGapsOfOnePixel) {
  // Strips across the frame that leave one row (or column) of pixels open every eight,
  // in each of the eight places, with small triangles behind them: the triangles show
  // only through the gaps, wherever in a tile of the depth buffer a gap falls.
  constexpr int32_t size = 200, span = 150, centre = size / 2;
  const float perPixel = 4.0f / span;  // model units per pixel
  std::mt19937 random(33);
  for (bool across : {true, false})
    for (int32_t gap = 0; gap < 8; ++gap) {
      SCOPED_TRACE(gap + (across ? 0 : 8));
      Scene scene;
      std::vector<Corner> corners;
      std::vector<int32_t> indices;
      // Each strip covers the pixel centres gap + 1 to gap + 7 of its eight; on screen
      // y grows downward and model y upward, about 0.15 above the centre.
      for (int32_t k = -1; k * 8 < size; ++k) {
        const float from = (centre - (8 * k + gap + 1.0f)) * perPixel;
        const float to = (centre - (8 * k + gap + 8.0f)) * perPixel;
        const auto n = static_cast<int32_t>(corners.size());
        for (float along : {-5.0f, 5.0f})
          for (float at : {from, to}) {
            corners.push_back(across ? Corner{along, at + 0.15f, 2, 0, 0, 1}
                                     : Corner{-at, along, 2, 0, 0, 1});
          }
        indices.insert(indices.end(), {n, n + 1, n + 3, n, n + 3, n + 2, n, n + 3, n + 1,
                                       n, n + 2, n + 3});
      }
      scene.draw(scene.block(corners, indices), 0x406080, false, identity());
      scene.draw(crumbs(scene, random, 1500, 1), 0x70A030, false, identity());
      expectSameBytes(scene, size, span, centre, centre);
    }
}

// The triangle of corners first, first + 1 and first + 2 in both windings, `times` times
// over. Nine times over makes groups of eight triangles and a rest drawn one by one;
// eight times over, it is drawn only in groups of eight, and no copy drawn one by one
// after them can make up for what the groups miss.
std::vector<int32_t> bothWindingsTimes(int32_t times, int32_t first = 0) {
  std::vector<int32_t> indices;
  for (int k = 0; k < times; ++k)
    indices.insert(indices.end(),
                   {first, first + 1, first + 2, first, first + 2, first + 1});
  return indices;
}

// The triangle of corners first, first + 1 and first + 2 in both windings, then six small
// front faces at model depth z in a row near the bottom of the square of square(), whose
// corners are appended to `corners`: one group of eight triangles, each drawn once, so
// that a triangle the group leaves out shows.
std::vector<int32_t> bothWindingsAndSixSmall(std::vector<Corner>& corners, int32_t first,
                                             float z) {
  std::vector<int32_t> indices = {first, first + 1, first + 2, first, first + 2, first + 1};
  for (int32_t k = 0; k < 6; ++k) {
    const auto n = static_cast<int32_t>(corners.size());
    const float x = -0.6f + 0.2f * static_cast<float>(k);
    corners.push_back({x, -0.95f, z, 0, 0, 1});
    corners.push_back({x + 0.1f, -0.95f, z, 0, 0, 1});
    corners.push_back({x, -0.85f, z, 0, 0, 1});
    indices.insert(indices.end(), {n, n + 1, n + 2});
  }
  return indices;
}

TEST(PaintMatchesReference, DrawsOverDepthsThatAreNotNumbers) {
  // A triangle with corners at infinite depths of both signs, or far outside the frame,
  // leaves NaN in the depth buffer, and anything is drawn over NaN, even behind a nearer
  // part all around it. A nearer square first, then such a triangle (both windings, eight
  // and nine times over, so that groups of eight triangles hold it too, or once with six
  // small triangles in its group), then small triangles behind the square.
  const Matrix12 doubled = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0};
  const std::vector<Corner> endless = {
      {-0.8f, -0.8f, 3e38f, 0, 0, 1}, {0.8f, -0.7f, -3e38f, 0, 0, 1}, {0.1f, 0.9f, 1, 0, 0, 1}};
  const std::vector<Corner> far = {
      {-1e20f, -0.8f, 1, 0, 0, 1}, {0.8f, -1e20f, 1.5f, 0, 0, 1}, {0.1f, 0.9f, 1, 0, 0, 1}};
  // One corner so far out (about 1e37 pixels) that the weight numerators overflow and
  // the weights of much of the box are NaN: that part is drawn whole, over the square,
  // and ends inside a tile. The far corner is the front face's first corner, or its
  // last, whose y alone is far.
  const std::vector<Corner> farFirst = {
      {-3e35f, 0.9f, 1, 0, 0, 1}, {0.8f, -0.8f, 1.5f, 0, 0, 1}, {0.7f, 0.6f, 1, 0, 0, 1}};
  const std::vector<Corner> farAbove = {
      {-0.8f, 0.62f, 1, 0, 0, 1}, {0.8f, 0.7f, 1, 0, 0, 1}, {0.1f, 3e35f, 1, 0, 0, 1}};
  std::mt19937 random(32);
  for (const auto& corners : {endless, far, farFirst, farAbove})
    for (const int32_t times : {0, 8, 9}) {
      SCOPED_TRACE(times);  // 0: once, with six small triangles in its group
      Scene scene;
      std::vector<Corner> all = corners;
      const std::vector<int32_t> indices =
          times == 0 ? bothWindingsAndSixSmall(all, 0, 1.5f) : bothWindingsTimes(times);
      const int32_t odd = scene.block(all, indices);
      scene.draw(square(scene, 2), 0x406080, false, identity());
      scene.draw(odd, 0xC08040, false, doubled);
      scene.draw(crumbs(scene, random, 1500, 1), 0x70A030, false, identity());
      expectSameBytes(scene, 200, 150, 100, 100);
    }
}

TEST(PaintMatchesReference, ShadesThatAreNotNumbers) {
  // A normal that is not a number, or infinite, makes its corner's shade NaN, and every
  // pixel weighted by it white; near corners otherwise take the roads that rely on shades
  // being numbers. Parts of small and large triangles, after and before such a part.
  const float endless = INFINITY, none = NAN;
  std::mt19937 random(33);
  // The triangle's corners first in a block of 11 vertices, so that the odd ones are lit
  // in lanes, or last, lit one by one after the lanes; nine times over, or once with six
  // small triangles in its group.
  for (const float odd : {none, endless})
    for (const int32_t first : {0, 8})
      for (const int32_t times : {0, 9}) {
        SCOPED_TRACE(first * 10 + times);
        Scene scene;
        std::vector<Corner> corners(11, {0, 0, 1, 0, 0, 1});
        corners[first] = {-0.8f, -0.8f, 1, 0, 0, 1};
        corners[first + 1] = {0.8f, -0.7f, 1, odd, 0, 1};
        corners[first + 2] = {0.1f, 0.9f, 1, 0, odd, 1};
        const std::vector<int32_t> indices = times == 0
                                                 ? bothWindingsAndSixSmall(corners, first, 1.5f)
                                                 : bothWindingsTimes(times, first);
        const int32_t lit = scene.block(corners, indices);
        scene.draw(crumbs(scene, random, 600, 1), 0x70A030, false, identity());
        scene.draw(lit, 0xC08040, false, identity());
        scene.draw(crumbs(scene, random, 600, 2), 0x406080, false, identity());
        expectSameBytes(scene, 200, 150, 100, 100);
      }
}

// The model y whose screen row paint puts at exactly `row` (span 4, cy 0: the screen y
// is -(Y - 0.15) in single precision), searched among the floats next to 0.15 - row.
float modelYForRow(float row) {
  float y = 0.15f - row;
  for (int k = 0; k < 8 && -(y - 0.15f) != row; ++k)
    y = std::nextafter(y, -(y - 0.15f) < row ? -INFINITY : INFINITY);
  EXPECT_EQ(-(y - 0.15f), row);
  return y;
}

TEST(PaintMatchesReference, CornersOnAndBesidePixelCentres) {
  // Small triangles whose corners lie exactly on pixel centres, a unit in the last place
  // to either side, or a hair beyond: a corner on a centre draws that pixel (its weight
  // is exactly 1), one just past it does not, and the boxes the triangles are scanned
  // in must keep every centre that may be drawn. With span 4 and cx, cy 0 a model unit
  // is a pixel and the screen x is the model x.
  std::mt19937 random(34);
  std::uniform_int_distribution<int32_t> cell(1, 54), reach(0, 8), shift(0, 5);
  const auto nudged = [&](float centre) {
    switch (shift(random)) {
      case 0: return std::nextafter(centre, INFINITY);
      case 1: return std::nextafter(centre, -INFINITY);
      case 2: return centre + 0x1p-14f;
      case 3: return centre - 0x1p-14f;
      default: return centre;
    }
  };
  Scene scene;
  std::vector<Corner> corners;
  std::vector<int32_t> indices;
  for (int32_t t = 0; t < 4000; ++t) {
    const int32_t col = cell(random), row = cell(random);
    const auto n = static_cast<int32_t>(corners.size());
    for (int32_t k = 0; k < 3; ++k) {
      const float x = nudged(static_cast<float>(col + reach(random)) + 0.5f);
      const float y = nudged(static_cast<float>(row + reach(random)) + 0.5f);
      corners.push_back({x, modelYForRow(y), 1.0f + 0.001f * static_cast<float>(t % 97), 0, 0, 1});
    }
    indices.insert(indices.end(), {n, n + 1, n + 2});
  }
  const int32_t crumbs = scene.block(corners, indices);
  scene.draw(crumbs, 0x406080, false, identity());
  scene.draw(crumbs, 0xC08040, false, translation(0, 0, 0.05f));
  scene.draw(crumbs, 0xFFFFFF, true, translation(0, 0, 0.1f));
  expectSameBytes(scene, 64, 4, 0, 0);
}

TEST(PaintMatchesReference, LongAndThinTrianglesNearPixelCentres) {
  // Triangles whose per-pixel arithmetic rounds far more than their boxes suggest: long
  // edges from corners millions of pixels out that pass near pixel centres, a sliver
  // along the diagonal through the centres, and corners so far out that the weights
  // overflow to values that are not numbers, over which the pixels are drawn. The rows'
  // runs and the boxes narrowed in groups of eight must keep every centre that the
  // rounding draws. Eight copies make one group of eight and no copy is drawn one by one
  // after it. With span 4 and cx, cy 0 a model unit is a pixel.
  struct Case {
    const char* name;
    int32_t size;
    float x0, y0, x1, y1, x2, y2;  // on screen
    int32_t copies = 8;
  };
  const Case cases[] = {
      {"an edge millions of pixels long across the frame", 40, -6e6f, -6.5e6f, 6e6f, 6.5e6f,
       39.5f, 32.5f},
      {"a corner sixteen million pixels above", 30, 27.5f, -16e6f, 6.5f, -0.5f, 25.5f, 12.25f},
      {"a sliver along the diagonal", 26, 0, 0, 0.5f, 0x1.000004p-1f, 25, 25},
      {"two corners 1e37 pixels out", 32, 3e37f, 24, 2e37f, 16, 4, 8},
      // Alone, nearly flat and a million pixels wide each side: a row of its box that it
      // misses has its run start about 1e10 columns in, which must still read as empty.
      {"a flat triangle missing a row of its box", 16, -1e6f, 2.75f, 3, 4.5f, 1e6f, 2.7499f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> indices;
    for (int32_t k = 0; k < c.copies; ++k) indices.insert(indices.end(), {0, 1, 2});
    Scene scene;
    const int32_t copies = scene.block({{c.x0, modelYForRow(c.y0), 1, 0, 0, 1},
                                        {c.x1, modelYForRow(c.y1), 1, 0, 0, 1},
                                        {c.x2, modelYForRow(c.y2), 1, 0, 0, 1}},
                                       indices);
    scene.draw(copies, 0x406080, false, identity());
    expectSameBytes(scene, c.size, 4, 0, 0);
  }
}

TEST(PaintMatchesReference, PartsOfEveryColourAndScale) {
  // Grey parts (three equal channels) take roads of their own, so colours with only two
  // equal channels must not; and a part squashed almost flat along one axis has normals
  // divided by a squared length near the small constant that keeps it from 0.
  struct Part {
    const char* name;
    int32_t colour;
    Matrix12 m;
  };
  const Part parts[] = {
      {"white", 0xFFFFFF, identity()},
      {"grey", 0x808080, identity()},
      {"red and blue equal", 0xC040C0, identity()},
      {"green and blue equal", 0x40C0C0, identity()},
      {"red and green equal", 0xC0C040, identity()},
      {"blue one above grey", 0x404041, identity()},
      {"squashed to 1e-7 in depth", 0xC08040, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-7f, 0}},
      {"squashed to 1e-15 in depth", 0xFFFFFF, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-15f, 0}},
      {"no depth at all", 0x406080, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    Scene scene;
    scene.draw(sphere(scene, 13, 19), p.colour, false, p.m);
    expectSameBytes(scene, 64, 200, 32, 32);
  }
}

TEST(PaintMatchesReference, PartsBehindShowInTheLastRowAndColumn) {
  // A near part covers the frame but for its last row (or column); a part behind it,
  // drawn after, shows there alone. The least depths kept for the tiles of the last row
  // and column must count those pixels, at sides that are a multiple of the tile and
  // sides that are not. With span 4 and cx, cy 0 a model unit is a pixel.
  struct Case {
    int32_t size;
    bool row;
  };
  for (const Case c : {Case{64, true}, Case{64, false}, Case{61, true}, Case{61, false}}) {
    SCOPED_TRACE(c.size * 10 + c.row);
    const auto side = static_cast<float>(c.size);
    // Up to the line through the last row's (or column's) first edge, and beyond the
    // frame on the other sides.
    const float right = c.row ? side + 9 : side - 1, bottom = c.row ? side - 1 : side + 9;
    Scene scene;
    const int32_t near = scene.block({{-9, 0.15f + 9, 3, 0, 0, 1},
                                      {-9, 0.15f - bottom, 3, 0, 0, 1},
                                      {right, 0.15f - bottom, 3, 0, 0, 1},
                                      {right, 0.15f + 9, 3, 0, 0, 1}},
                                     {0, 1, 2, 0, 2, 3});
    const int32_t behind = scene.block(
        {{-9, 0.15f + 9, 1, 0, 0, 1}, {-9, 0.15f - 3 * side, 1, 0, 0, 1},
         {3 * side, 0.15f + 9, 1, 0, 0, 1}},
        {0, 1, 2});
    scene.draw(near, 0x406080, false, identity());
    scene.draw(behind, 0xC08040, false, identity());
    expectSameBytes(scene, c.size, 4, 0, 0);
  }
}

TEST(PaintMatchesReference, SmallTrianglesAcrossTheFramesEdges) {
  // Small triangles of both windings over every edge and corner of the frame: boxes cut
  // to the frame on one side or two, a few pixels wide and one or two rows tall, groups
  // of pixels that reach past the last column or row; then glass over them and over
  // pixels of the faintest alpha that is not empty. With span 4 and cx, cy 0 a model
  // unit is a pixel.
  std::mt19937 random(35);
  std::uniform_real_distribution<float> step(-1.5f, 1.5f), edge(-3, 3), coin(0, 1);
  for (const int32_t size : {40, 37}) {
    const auto side = static_cast<float>(size);
    std::uniform_real_distribution<float> along(-3, side + 3);
    std::vector<Corner> corners;
    std::vector<int32_t> indices;
    for (int32_t t = 0; t < 3000; ++t) {
      // Near an edge across, and near one along with an even chance: near a corner.
      const auto nearEdge = [&] { return (coin(random) < 0.5f ? 0 : side) + edge(random); };
      const bool alongX = coin(random) < 0.5f, corner = coin(random) < 0.5f;
      const float other = corner ? nearEdge() : along(random), across = nearEdge();
      const float x = alongX ? other : across, y = alongX ? across : other;
      for (int32_t k = 0; k < 3; ++k)
        corners.push_back({x + step(random), 0.15f - (y + step(random)), 1, 0, 0, 1});
      indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    for (const uint8_t background : {0, 1}) {
      SCOPED_TRACE(size * 1000 + background);
      Scene scene;
      const int32_t small = scene.block(corners, indices);
      scene.draw(small, 0x406080, false, identity());
      scene.draw(small, 0xFFFFFF, true, translation(1.5f, -1.5f, 0.5f));
      expectSameBytes(scene, size, 4, 0, 0, background);
    }
  }
}

TEST(PaintMatchesReference, DrawsSomethingToCompare) {
  // Guards the comparison above against scenes that miss the frame.
  std::mt19937 random(1);
  Scene scene = randomModel(random, 70);
  Image image(840);
  paint(scene.mesh.data(), scene.draws.data(), scene.entries(), image.bytes.data(), 840, 560, 420,
        430);
  int opaque = 0, glass = 0;
  for (size_t i = 3; i < image.bytes.size(); i += 4) {
    opaque += image.bytes[i] == 255;
    glass += image.bytes[i] == 50;
  }
  EXPECT_GT(opaque, 100000);
  EXPECT_GT(glass, 100);
}

TEST(PaintAllocations, AFrameAllocatesNothing) {
  std::mt19937 random(3);
  Scene scene = randomModel(random, 70);
  Image image(840);
  allocationCount = 0;
  countAllocations = true;
  paint(scene.mesh.data(), scene.draws.data(), scene.entries(), image.bytes.data(), 840, 560, 420,
        430);
  const size_t duringPaint = allocationCount;
  std::vector<int> probe(10);  // the counter works: a vector does allocate
  countAllocations = false;
  EXPECT_EQ(duringPaint, 0u);
  EXPECT_GT(allocationCount, 0u);
}

}  // namespace
