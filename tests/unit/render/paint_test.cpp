// paint and its plain reference: lit colours, glass, culling, shared edges, the depth
// test and the limits. Every case runs against both versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "native/tovi.h"
#include "render/paint_reference.h"
#include "scene.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// With span 4 one model unit is one pixel, and with cx = cy = 0 a corner at screen
// (sx, sy) sits at model (sx, 0.15 - sy): screen y = cy - s * (Y - 0.15).
Corner screen(float sx, float sy, float z = 0, float nx = 0, float ny = 0, float nz = 1) {
  return {sx, 0.15f - sy, z, nx, ny, nz};
}

struct Painter {
  const char* name;
  decltype(&paint) draw;
  friend void PrintTo(const Painter& p, std::ostream* out) { *out << p.name; }
};

struct PaintTest : ::testing::TestWithParam<Painter> {
  Scene scene;

  void run(Image& image, int32_t span = 4, int32_t cx = 0, int32_t cy = 0) {
    GetParam().draw(scene.mesh.data(), scene.draws.data(), scene.entries(), image.bytes.data(),
               image.size, span, cx, cy);
  }
  // A front-facing triangle (counter-clockwise as the viewer sees it) around pixel
  // (16, 16) of a 32-pixel frame.
  void triangle(int32_t colour, bool glass, float z, const Matrix12& m = identity(),
                float nx = 0, float ny = 0, float nz = 1) {
    int32_t g = scene.block({screen(2, 30, z, nx, ny, nz), screen(30, 30, z, nx, ny, nz),
                             screen(16, 2, z, nx, ny, nz)},
                            {0, 1, 2});
    scene.draw(g, colour, glass, m);
  }
  bool blank(Image& image) {
    for (uint8_t b : image.bytes)
      if (b != 0) return false;
    return true;
  }
};

struct LitCase {
  const char* name;
  int32_t colour;
  float nx, ny, nz;
  Pixel expected;  // blue, green, red, alpha
};

TEST_P(PaintTest, LitPartColours) {
  const LitCase cases[] = {
      // shade 0.9498, glow 8.17: red is clamped at 255
      {"white facing the viewer", 0xFFFFFF, 0, 0, 1, {240, 250, 255, 255}},
      // a black part shows only the glow
      {"black facing the viewer", 0x000000, 0, 0, 1, {8, 8, 8, 255}},
      // blue cooled by 0.96, red warmed by 1.04, channels in blue, green, red order
      {"olive facing the viewer", 0x80C040, 0, 0, 1, {66, 190, 134, 255}},
  };
  for (const LitCase& c : cases) {
    SCOPED_TRACE(c.name);
    scene = {};
    triangle(c.colour, false, 0, identity(), c.nx, c.ny, c.nz);
    Image image(32);
    run(image);
    EXPECT_EQ(image.pixel(16, 16), c.expected);
    EXPECT_EQ(image.pixel(16, 20), c.expected);
  }
}

TEST_P(PaintTest, BlackPartShowsTheGlowAlone) {
  // Facing down, every corner has glow 6 exactly. At a pixel centre on corner 0 the
  // weights are exactly 1, 0, 0: span 32 puts 8 pixels to a unit, and model
  // (0.0625, 0.15 - 0.0625) lands exactly on (16.5, 16.5).
  int32_t g = scene.block({screen(0.0625f, 0.0625f, 0, 0, -1, 0), screen(1, 1, 0, 0, -1, 0),
                           screen(1, -1, 0, 0, -1, 0)},
                          {0, 1, 2});
  scene.draw(g, 0x000000, false, identity());
  Image corner(32);
  run(corner, 32, 16, 16);
  EXPECT_EQ(corner.pixel(16, 16), (Pixel{6, 6, 6, 255}));

  // Across a lit sphere: grey in every pixel, from the glow's floor (6, less the
  // rounding of weights that sum to a hair under 1) up to the highlight (about 20).
  scene = {};
  scene.draw(sphere(scene, 13, 19), 0x000000, false, identity());
  Image image(128);
  run(image, 200, 64, 64);
  int drawn = 0, brightest = 0;
  for (int32_t row = 0; row < 128; ++row) {
    for (int32_t col = 0; col < 128; ++col) {
      Pixel p = image.pixel(col, row);
      if (p[3] == 0) continue;
      ++drawn;
      brightest = std::max<int>(brightest, p[0]);
      ASSERT_GE(p[0], 5);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
  }
  EXPECT_GT(drawn, 5000);
  EXPECT_GE(brightest, 18);
}

TEST_P(PaintTest, NormalsFollowTheInverseTranspose) {
  // Stretching y by 2 turns a normal (0, 0.6, 0.8) into (0, 0.3, 0.8) before it is
  // made unit length: the stretched part must look like an unstretched one with that
  // normal, and unlike one with the plain stretched normal (0, 1.2, 0.8).
  Matrix12 stretch = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0};
  auto colourOf = [&](const Matrix12& m, float ny, float nz) {
    scene = {};
    int32_t g = scene.block({screen(2, 15, 0, 0, ny, nz), screen(30, 15, 0, 0, ny, nz),
                             screen(16, 1, 0, 0, ny, nz)},
                            {0, 1, 2});
    scene.draw(g, 0x808080, false, m);
    Image image(32);
    run(image);
    return image.pixel(16, 10);
  };
  Pixel stretched = colourOf(stretch, 0.6f, 0.8f);
  EXPECT_EQ(stretched, colourOf(identity(), 0.3f, 0.8f));
  EXPECT_NE(stretched, colourOf(identity(), 1.2f, 0.8f));
}

TEST_P(PaintTest, GlassTintsWhatLiesBehind) {
  struct Case {
    const char* name;
    Pixel before, after;
    int32_t colour;
  };
  const Case cases[] = {
      {"over nothing", {0, 0, 0, 0}, {45, 39, 27, 50}, 0xA6EAFF},
      {"over grey 100", {100, 100, 100, 255}, {115, 114, 107, 255}, 0xA6EAFF},
      {"its own colour is unused", {100, 100, 100, 255}, {115, 114, 107, 255}, 0x000000},
      {"alpha is kept", {20, 30, 40, 90}, {43, 51, 53, 90}, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene = {};
    triangle(c.colour, true, 0);
    Image image(32);
    std::memcpy(image.at(16, 16), c.before.data(), 4);
    run(image);
    EXPECT_EQ(image.pixel(16, 16), c.after);
    EXPECT_EQ(image.pixel(0, 0), (Pixel{0, 0, 0, 0}));
  }
}

TEST_P(PaintTest, GlassHidesLaterPartsBehindIt) {
  triangle(0, true, 1);            // glass at depth 6
  triangle(0xFFFFFF, false, 0.5f); // drawn later, behind the glass: hidden
  Image image(32);
  run(image);
  EXPECT_EQ(image.pixel(16, 16), (Pixel{45, 39, 27, 50}));

  triangle(0xFFFFFF, false, 1.5f);  // in front of the glass: shown
  Image again(32);
  run(again);
  EXPECT_EQ(again.pixel(16, 16), (Pixel{240, 250, 255, 255}));
}

TEST_P(PaintTest, BackFacesAndSliversDrawNothing) {
  // Around the centre of pixel (0, 0): a base at y = 0.5001 from x = 0.499 to 0.501
  // and an apex above (0.5, 0.5), so the pixel centre lies inside.
  struct Case {
    const char* name;
    std::vector<Corner> corners;
    bool drawn;
  };
  const Case cases[] = {
      {"front face", {screen(2, 30), screen(30, 30), screen(16, 2)}, true},
      {"clockwise", {screen(2, 30), screen(16, 2), screen(30, 30)}, false},
      {"collinear", {screen(2, 2), screen(16, 16), screen(30, 30)}, false},
      {"one point", {screen(16, 16), screen(16, 16), screen(16, 16)}, false},
      {"thin, area -2.2e-6", {screen(0.499f, 0.5001f), screen(0.501f, 0.5001f), screen(0.5f, 0.499f)},
       true},
      {"sliver, area -8e-7", {screen(0.499f, 0.5001f), screen(0.501f, 0.5001f), screen(0.5f, 0.4997f)},
       false},
  };
  // Once alone, and nine times over: eight at a time and the one left over.
  for (const Case& c : cases) {
    for (const int32_t copies : {1, 9}) {
      SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(copies));
      scene = {};
      std::vector<int32_t> indices;
      for (int32_t k = 0; k < copies; ++k) indices.insert(indices.end(), {0, 1, 2});
      scene.draw(scene.block(c.corners, indices), 0xFFFFFF, false, identity());
      Image image(32);
      run(image);
      EXPECT_EQ(!blank(image), c.drawn);
    }
  }
}

TEST_P(PaintTest, SharedEdgeAtEqualDepthGoesToTheFirstDrawn) {
  // Two triangles meet on the vertical line x = 10.5, through the centres of column
  // 10; at depth 4 (world z -1) their depths agree exactly on the edge.
  int32_t left = scene.block({screen(10.5f, 2.5f, -1), screen(2.5f, 10.5f, -1), screen(10.5f, 18.5f, -1)},
                             {0, 1, 2});
  int32_t right = scene.block({screen(10.5f, 2.5f, -1), screen(10.5f, 18.5f, -1), screen(18.5f, 10.5f, -1)},
                              {0, 1, 2});
  const int32_t red = 0xFF0000, blue = 0x0000FF;
  for (bool leftFirst : {true, false}) {
    SCOPED_TRACE(leftFirst ? "left first" : "right first");
    scene.draws.clear();
    if (leftFirst) {
      scene.draw(left, red, false, identity());
      scene.draw(right, blue, false, identity());
    } else {
      scene.draw(right, blue, false, identity());
      scene.draw(left, red, false, identity());
    }
    Image image(24);
    run(image);
    for (int32_t row = 4; row <= 16; ++row) {
      Pixel edge = image.pixel(10, row);
      ASSERT_EQ(edge[3], 255) << "row " << row;
      EXPECT_EQ(edge[2] > 200, leftFirst) << "row " << row;  // red channel of the left part
      EXPECT_EQ(edge[0] > 200, !leftFirst) << "row " << row;  // blue channel of the right
      EXPECT_GT(image.pixel(9, row)[2], 200);
      EXPECT_GT(image.pixel(11, row)[0], 200);
    }
  }
}

TEST_P(PaintTest, NearerSurfaceWinsInEitherOrder) {
  for (bool nearFirst : {true, false}) {
    scene = {};
    if (nearFirst) triangle(0xFFFFFF, false, 0.25f);
    triangle(0x000000, false, 0.0f);
    if (!nearFirst) triangle(0xFFFFFF, false, 0.25f);
    Image image(32);
    run(image);
    EXPECT_EQ(image.pixel(16, 16), (Pixel{240, 250, 255, 255}));
  }
}

TEST_P(PaintTest, NothingAtOrBehindDepthZero) {
  struct Case {
    float z;
    bool drawn;
  };
  for (Case c : {Case{-4.5f, true}, Case{-5.0f, false}, Case{-6.0f, false}}) {
    SCOPED_TRACE(c.z);
    scene = {};
    triangle(0xFFFFFF, false, c.z);
    Image image(32);
    run(image);
    EXPECT_EQ(!blank(image), c.drawn);
  }
}

TEST_P(PaintTest, OutOfRangeSizesAndEmptyListsLeaveTheFrame) {
  triangle(0xFFFFFF, false, 0);
  struct Case {
    int32_t size, entries;
  };
  for (Case c : {Case{0, 1}, Case{-1, 1}, Case{1025, 1}, Case{32, 0}, Case{32, -3}}) {
    SCOPED_TRACE(c.size);
    Image image(std::max(c.size, 1), 0xAB);
    GetParam().draw(scene.mesh.data(), scene.draws.data(), c.entries, image.bytes.data(), c.size, 4,
               0, 0);
    for (uint8_t b : image.bytes) ASSERT_EQ(b, 0xAB);
  }
}

TEST_P(PaintTest, WholeFrameIsCoveredAtEverySize) {
  for (int32_t size : {1, 5, 1024}) {
    SCOPED_TRACE(size);
    scene = {};
    float far = static_cast<float>(size) * 3;
    int32_t g = scene.block({screen(-far, far), screen(far, far), screen(0, -far)}, {0, 1, 2});
    scene.draw(g, 0xFFFFFF, false, identity());
    Image image(size);
    run(image);
    for (int32_t row = 0; row < size; ++row)
      for (int32_t col = 0; col < size; ++col)
        ASSERT_EQ(image.pixel(col, row), (Pixel{240, 250, 255, 255})) << col << ", " << row;
  }
}

TEST_P(PaintTest, BlocksOverFortyThousandVerticesAreSkipped) {
  for (int32_t nv : {40000, 40001}) {
    SCOPED_TRACE(nv);
    scene = {};
    // The triangle uses the block's last three vertices.
    std::vector<Corner> corners(nv, screen(0, 0));
    corners[nv - 3] = screen(2, 30);
    corners[nv - 2] = screen(30, 30);
    corners[nv - 1] = screen(16, 2);
    scene.draw(scene.block(corners, {nv - 3, nv - 2, nv - 1}), 0x000000, false, identity());
    // A small part after it is drawn either way.
    int32_t g = scene.block({screen(0, 4), screen(4, 4), screen(2, 0)}, {0, 1, 2});
    scene.draw(g, 0xFFFFFF, false, identity());
    Image image(32);
    run(image);
    EXPECT_EQ(image.pixel(16, 16)[3], nv == 40000 ? 255 : 0);
    EXPECT_EQ(image.pixel(2, 3), (Pixel{240, 250, 255, 255}));
  }
}

TEST_P(PaintTest, OriginAndSpanPlaceTheModel) {
  // World (0, 0.15) lands on (cx, cy); one model unit is span / 4 pixels.
  int32_t g = scene.block({{-1, 0.15f - 0.5f, 0, 0, 0, 1}, {1, 0.15f - 0.5f, 0, 0, 0, 1},
                           {0, 0.15f + 0.5f, 0, 0, 0, 1}},
                          {0, 1, 2});
  scene.draw(g, 0xFFFFFF, false, identity());
  Image image(100);
  run(image, 80, 40, 60);  // 20 pixels per unit: x 20 to 60, y 50 to 70
  EXPECT_EQ(image.pixel(40, 60)[3], 255);
  EXPECT_EQ(image.pixel(21, 69)[3], 255);
  EXPECT_EQ(image.pixel(58, 69)[3], 255);
  EXPECT_EQ(image.pixel(40, 51)[3], 255);
  EXPECT_EQ(image.pixel(19, 69)[3], 0);
  EXPECT_EQ(image.pixel(61, 69)[3], 0);
  EXPECT_EQ(image.pixel(40, 48)[3], 0);
  EXPECT_EQ(image.pixel(40, 71)[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Rasteriser, PaintTest,
                         ::testing::Values(Painter{"paint", &paint},
                                           Painter{"reference", &paintReference}),
                         [](const ::testing::TestParamInfo<Painter>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
