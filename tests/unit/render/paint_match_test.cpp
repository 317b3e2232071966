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

// The triangle of corners 0, 1 and 2 in both windings, nine times over: groups of eight
// triangles and a rest.
std::vector<int32_t> bothWindingsNineTimes() {
  std::vector<int32_t> indices;
  for (int k = 0; k < 9; ++k) indices.insert(indices.end(), {0, 1, 2, 0, 2, 1});
  return indices;
}

TEST(PaintMatchesReference, DrawsOverDepthsThatAreNotNumbers) {
  // A triangle with corners at infinite depths of both signs, or far outside the frame,
  // leaves NaN in the depth buffer, and anything is drawn over NaN, even behind a nearer
  // part all around it. A nearer square first, then such a triangle (both windings, nine
  // times over, so that groups of eight triangles hold it too), then small triangles
  // behind the square.
  const Matrix12 doubled = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0};
  const std::vector<Corner> endless = {
      {-0.8f, -0.8f, 3e38f, 0, 0, 1}, {0.8f, -0.7f, -3e38f, 0, 0, 1}, {0.1f, 0.9f, 1, 0, 0, 1}};
  const std::vector<Corner> far = {
      {-1e20f, -0.8f, 1, 0, 0, 1}, {0.8f, -1e20f, 1.5f, 0, 0, 1}, {0.1f, 0.9f, 1, 0, 0, 1}};
  std::mt19937 random(32);
  for (const auto& corners : {endless, far}) {
    Scene scene;
    const int32_t odd = scene.block(corners, bothWindingsNineTimes());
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
  for (const float odd : {none, endless}) {
    Scene scene;
    std::vector<Corner> corners = {
        {-0.8f, -0.8f, 1, 0, 0, 1}, {0.8f, -0.7f, 1, odd, 0, 1}, {0.1f, 0.9f, 1, 0, odd, 1}};
    // Unused vertices after them, so that the odd ones are lit in lanes, not one by one.
    corners.resize(11, {0, 0, 1, 0, 0, 1});
    const int32_t lit = scene.block(corners, bothWindingsNineTimes());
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
