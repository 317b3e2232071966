// The vertex stage: four and eight lanes at a time must give the same bits as one at a
// time.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "lanes_fixture.h"
#include "render/raster.h"
#include "scene.h"

namespace {

using raster::VertexTable;

// Compares bit patterns, not values: 0.0f and -0.0f count as different, while two NaNs with the
// same bits count as equal, which == would get the other way round.
bool sameBits(const float* a, const float* b, int32_t n) {
  return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(n)) == 0;
}

// Checks the first n vertices only; `point` holds two floats for each vertex, hence 2 * n.
void expectSame(const VertexTable& a, const VertexTable& b, int32_t n) {
  EXPECT_TRUE(sameBits(a.point, b.point, 2 * n));
  EXPECT_TRUE(sameBits(a.depth, b.depth, n));
  EXPECT_TRUE(sameBits(a.shade, b.shade, n));
  EXPECT_TRUE(sameBits(a.glow, b.glow, n));
}

TEST(VertexStage, FourLanesEqualOneByOne) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-2, 2);
  // A multiple of four, so that the lightFour loop below, which steps by 4, ends exactly at n.
  const int32_t n = 4000;
  std::vector<float> vertices(n * 6);
  for (float& f : vertices) f = any(random);
  auto one = std::make_unique<VertexTable>();
  auto four = std::make_unique<VertexTable>();

  // The second matrix has a zero linear part and translation (1, 2, 3): every vertex collapses
  // onto one point and every normal to zero length.
  std::vector<Matrix12> matrices = {identity(), {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}};
  for (int k = 0; k < 20; ++k) matrices.push_back(randomPlacement(random, 3));
  for (int k = 0; k < 5; ++k) {  // skewed: columns not perpendicular
    Matrix12 m;
    for (float& f : m) f = any(random);
    matrices.push_back(m);
  }
  for (const Matrix12& m : matrices) {
    raster::Transform t = raster::transformOf(m.data(), 131.25f, 420, 380);
    // Every table starts out as NaNs, so that any entry left unwritten shows.
    const auto spoil = [](VertexTable& table) { std::memset(&table, 0xFF, sizeof table); };
    for (int32_t i = 0; i < n; ++i) raster::lightOne(t, vertices.data() + i * 6, *one, i);
    spoil(*four);
    for (int32_t i = 0; i < n; i += 4) raster::lightFour(t, vertices.data() + i * 6, *four, i);
    expectSame(*one, *four, n);
    for (raster::Lanes set : runnableLanes()) {
      SCOPED_TRACE(lanesName(set));
      // Spoiled again for each lane set, or results left by the one before could hide entries this
      // one fails to write.
      spoil(*four);
      raster::lightBlockWith(set, t, vertices.data(), n, *four);
      expectSame(*one, *four, n);
    }
  }
}

TEST(VertexStage, BlocksOfAnyLengthEqualOneByOne) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> any(-1, 1);
  std::vector<float> vertices(64 * 6);
  for (float& f : vertices) f = any(random);
  auto one = std::make_unique<VertexTable>();
  auto block = std::make_unique<VertexTable>();
  raster::Transform t = raster::transformOf(randomPlacement(random, 1).data(), 56, 100, 90);
  // Lengths on and around multiples of four and eight: 61 is 7 * 8 + 5, leaving five over after
  // eights and one after fours. At 0 nothing is compared, so only the last check counts.
  for (int32_t nv : {0, 1, 3, 4, 5, 6, 7, 8, 9, 12, 13, 15, 61, 64}) {
    SCOPED_TRACE(nv);
    for (int32_t i = 0; i < nv; ++i) raster::lightOne(t, vertices.data() + i * 6, *one, i);
    for (raster::Lanes set : runnableLanes()) {
      SCOPED_TRACE(lanesName(set));
      // Zeros here, not NaNs, because the check after the block expects the next entry still to be
      // 0.
      std::memset(block.get(), 0, sizeof(VertexTable));
      raster::lightBlockWith(set, t, vertices.data(), nv, *block);
      expectSame(*one, *block, nv);
      EXPECT_EQ(block->point[2 * nv], 0.0f);  // nothing past the block is written
    }
  }
}

}  // namespace
