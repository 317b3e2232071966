// paint against the plain reference, byte for byte, over random scenes; and a frame
// allocates nothing.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "lanes_fixture.h"
#include "native/tovi.h"
#include "render/paint_reference.h"
#include "render/raster.h"
#include "scene.h"

namespace {

// A few dozen parts like a posed model: spheres and flat-shaded shards in random
// places and colours, some of them glass.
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
    scene.draw(g, colour(random), glass, randomPlacement(random, 1.6f));
  }
  return scene;
}

struct Case {
  int32_t size, span, cx, cy;
  uint32_t seed;
  uint8_t background;
};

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
    Image plain(c.size, c.background);
    paintReference(scene.mesh.data(), scene.draws.data(), scene.entries(), plain.bytes.data(),
                   c.size, c.span, c.cx, c.cy);
    eachLaneSet([&] {
      Image fast(c.size, c.background);
      paint(scene.mesh.data(), scene.draws.data(), scene.entries(), fast.bytes.data(), c.size,
            c.span, c.cx, c.cy);
      ASSERT_EQ(fast.bytes, plain.bytes);
    });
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
