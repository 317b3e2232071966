// What frame draws into and hands on: paint for a model pet, blit for a picture pet.
#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "allocation_counter.h"
#include "frame_fixture.h"
#include "render/atlas.h"
#include "render/pose.h"

namespace {

using FrameOutput = FrameTest;

// The sheet is square with four bytes a pixel, so side 128 takes 65536 bytes. The fill is nonzero
// in the alpha byte too, so the picture leaves a trace wherever it is drawn.
std::shared_ptr<Atlas> sheet(int64_t side) {
  auto a = std::make_shared<Atlas>();
  a->side = side;
  a->data.assign(static_cast<size_t>(side * side * 4), 0x7F);
  return a;
}

TEST_F(FrameOutput, AModelPetIsPaintedFromItsDrawList) {
  PetRef p = pet("mochi", 6);
  acting(*p, 1, 0.5, 20);
  frame(*p, 528, 352, 20);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_TRUE(blits.empty());
  const PaintCall& c = paints[0];
  EXPECT_EQ(c.mesh, rig.Mesh.data());
  // The pointer is to the shared draw list, so the entries below are read from c.list, the copy
  // taken at the call.
  EXPECT_EQ(c.draws, drawList);
  EXPECT_EQ(c.pixels, frameBuffer);
  EXPECT_EQ(std::tie(c.size, c.span, c.cx), std::make_tuple(528, 352, 264));
  // 352 * 0.215 is 75.68, cut to 75, which puts the model's centre on row 189 rather than on the
  // middle row 264.
  EXPECT_EQ(c.cy, 264 - 75);  // trunc(352 * 0.215)

  // One entry per node with geometry, in node order: offset, colour, glass, world matrix.
  const auto& model = rig.Models[9 + 6];
  // e counts entries and j counts nodes. They part at the first node without geometry (G below 0),
  // so an entry is found by e but its world matrix by j.
  size_t e = 0;
  for (size_t j = 0; j < model.size(); ++j) {
    if (model[j].G < 0) continue;
    const float* entry = &c.list[e++ * drawEntryFloats];
    EXPECT_EQ(entry[0], static_cast<float>(model[j].G));
    EXPECT_EQ(entry[1], static_cast<float>(model[j].C));
    EXPECT_EQ(entry[2], model[j].D ? 1.0f : 0.0f);
    // Compared as bits, so even a zero of the other sign would fail. The matrix takes floats 3 to
    // 14 of the entry.
    EXPECT_EQ(std::memcmp(entry + 3, worldMatrices[j].m.data(), 12 * sizeof(float)), 0) << j;
  }
  EXPECT_EQ(static_cast<int32_t>(e), c.entries);
  EXPECT_EQ(c.list[(e - 1) * drawEntryFloats + 2], 1.0f);  // the helmet, last
}

// The first frame leaves 20 * 20 pixels of 0xEE. The second is smaller and its paint writes no
// pixel, so zeros in its 10 * 10 pixels can only come from frame's own clearing.
TEST_F(FrameOutput, AFrameStartsFromNothing) {
  frameTargets.paint = smearPaint;
  frame(*pet("toast"), 20, 13, 1);
  frameTargets.paint = recordPaint;  // draws nothing
  frame(*pet("toast"), 10, 6, 1);
  EXPECT_TRUE(blank(10));
}

TEST_F(FrameOutput, NothingOfTheFramesBeforeIsLeft) {
  // Real frames one after another, larger and smaller, models and pictures, each the
  // same as when drawn into an empty buffer.
  frameTargets = FrameTargets{};
  PetRef astronaut = pet("mint", 6), toast = pet("toast"), mochi = pet("mochi", 3);
  PetRef picture = pet("0123456789abcdef0123456789abcdef");
  picture->pic = sheet(128);
  toast->walking = true;
  toast->Edge = 1;
  acting(*mochi, 3, 0.4, 30);
  // The order matters: each step starts over what the step before it left, so sizes both grow and
  // shrink and models follow pictures. Side 1 also gives a span of 0, as 1 * 2 / 3 is cut to 0.
  const std::vector<std::tuple<Pet*, int64_t, double>> steps = {
      {astronaut.get(), 840, 12.3}, {toast.get(), 528, 20}, {astronaut.get(), 528, 12.9},
      {picture.get(), 336, 5},      {mochi.get(), 640, 30}, {astronaut.get(), 100, 1},
      {mochi.get(), 840, 30.2},     {toast.get(), 1, 2},    {astronaut.get(), 840, 13}};
  std::vector<uint8_t> drawn;
  for (const auto& [p, size, t] : steps) {
    const auto bytes = static_cast<size_t>(size * size * 4);
    frame(*p, size, size * 2 / 3, t);
    // The frame drawn over leftovers is copied out first, because the second drawing goes into the
    // same buffer.
    drawn.assign(frameBuffer, frameBuffer + bytes);
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    frame(*p, size, size * 2 / 3, t);
    ASSERT_EQ(std::memcmp(drawn.data(), frameBuffer, bytes), 0) << p->ID << " at " << size;
  }
}

TEST_F(FrameOutput, ASizeOutsideOneTo1024DrawsNothing) {
  for (int64_t size : {0, -5, 1025}) {
    // The marker shows that a refused size returns before any clearing: byte 0 must still be 0xCD
    // afterwards. Both ends of the range, 1024 and 1, are then accepted.
    std::memset(frameBuffer, 0xCD, 64);
    frame(*pet("toast"), size, 100, 1);
    EXPECT_EQ(frameBuffer[0], 0xCD) << size;
  }
  EXPECT_TRUE(paints.empty());
  frame(*pet("toast"), 1024, 682, 1);
  EXPECT_EQ(paints.size(), 1u);
  frame(*pet("toast"), 1, 1, 1);
  EXPECT_EQ(paints.size(), 2u);
}

TEST_F(FrameOutput, WithoutARigThereIsNothingToPaint) {
  // Covers the 4 * 4 frame first, so that the later blank check has something to find if frame
  // skipped clearing along with painting.
  frameTargets.paint = smearPaint;
  frame(*pet("mint"), 4, 3, 1);
  paints.clear();
  // The rig is shared by the tests, so it is set aside and put back at the end. The checks in
  // between are EXPECTs, which don't return early, so the restoring line is reached.
  Rig saved = std::move(rig);
  rig = Rig{};
  frame(*pet("mint"), 4, 3, 1);
  EXPECT_TRUE(paints.empty());
  EXPECT_TRUE(blank(4));  // still cleared
  rig = std::move(saved);
}

TEST_F(FrameOutput, APicturePetAtRestShowsItsCellSquareOn) {
  PetRef p = pet("0123456789abcdef0123456789abcdef");
  p->pic = sheet(256);
  p->Walk = false;
  acting(*p, 1, 0, 5);  // a jump just starting: cell 3, nothing moved yet
  frame(*p, 336, 224, 5);
  EXPECT_TRUE(paints.empty());
  ASSERT_EQ(blits.size(), 1u);
  const BlitCall& b = blits[0];
  EXPECT_EQ(b.sheet, p->pic->data.data());
  EXPECT_EQ(std::tie(b.sheetWidth, b.cell, b.size, b.span, b.cx, b.cy), std::make_tuple(256, 3, 336, 224, 168, 168));
  EXPECT_EQ(b.pixels, frameBuffer);
  // With no turn and full size the matrix is the identity. -0.0f is what -sin(0) / height gives,
  // though == accepts a zero of either sign.
  EXPECT_EQ(std::make_tuple(b.a, b.b, b.c, b.d), std::make_tuple(1.0f, 0.0f, -0.0f, 1.0f));
}

TEST_F(FrameOutput, ThePictureCellIsDrawnThroughBlit) {
  // Each sheet pixel names its cell (1 to 4) and its column and row within the cell.
  auto pic = std::make_shared<Atlas>();
  pic->side = 256;
  pic->data.resize(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* px = &pic->data[(static_cast<size_t>(y) * 256 + x) * 4];
      // Cells run left to right, then down. Pixel (200, 130) gets 1 + 1 + 2 = 4, column 72 and row
      // 2. Cell numbers start at 0, so cell 3 carries the mark 4.
      px[0] = static_cast<uint8_t>(1 + x / 128 + 2 * (y / 128));
      px[1] = static_cast<uint8_t>(x % 128);
      px[2] = static_cast<uint8_t>(y % 128);
      px[3] = 255;
    }
  PetRef p = pet("0123456789abcdef0123456789abcdef");
  p->pic = pic;
  p->Walk = false;
  acting(*p, 1, 0, 5);
  frameTargets = FrameTargets{};
  frame(*p, 336, 224, 5);
  // Starting values that any drawn pixel replaces. If row 168 stayed empty, the width below would
  // come out as -336 and fail.
  int left = 336, right = -1;
  for (int row = 0; row < 336; ++row)
    for (int col = 0; col < 336; ++col) {
      const uint8_t* px = &frameBuffer[(static_cast<size_t>(row) * 336 + col) * 4];
      if (px[3] == 0) continue;
      // Any other mark would mean that a neighbouring cell had leaked in at the border.
      ASSERT_EQ(px[0], 4) << col << ", " << row;  // cell 3, bottom right
      if (row == 168) left = std::min(left, col), right = std::max(right, col);
    }
  const uint8_t* centre = &frameBuffer[(168 * 336 + 168) * 4];
  // Half of a 128 pixel cell is 64, so the middle of the cell must land on the middle of the
  // frame.
  EXPECT_EQ(std::make_tuple(centre[1], centre[2]), std::make_tuple(64, 64));
  EXPECT_NEAR(right - left + 1, 224, 1);  // span pixels across
}

TEST_F(FrameOutput, ThePictureIsTurnedNarrowedAndStretchedByThePose) {
  struct Case {
    std::string what;
    int64_t edge, action;
    double k;
  };
  const std::vector<Case> cases = {
      {"on the right edge", 1, 0, 0},
      {"on the top edge, squashing", 2, 2, 0.2},
      {"shaking", 0, 3, 0.3},
      {"turning, mirrored", 3, 8, 0.6},
      {"bowing", 0, 7, 0.5},
  };
  for (const auto& c : cases) {
    blits.clear();
    PetRef p = pet("0123456789abcdef0123456789abcdef");
    p->pic = sheet(128);
    p->Edge = c.edge;
    if (c.action) acting(*p, c.action, c.k, 8);
    frame(*p, 400, 266, 8);
    ASSERT_EQ(blits.size(), 1u) << c.what;
    // The same arguments as frame got, so the expected matrix is built from the very pose that
    // frame used.
    const Pose q = pose(*p, 400, 266, 8);
    // The cosine narrows the picture as it spins and turns negative once it faces away, which
    // mirrors it.
    const double theta = q.edge + q.roll, hw = std::cos(q.spin) * q.width;
    const BlitCall& b = blits[0];
    // The matrix leads from the frame back to the sheet, so sizes divide: upright at half width, a
    // is 1 / 0.5 = 2. The values are worked out in double and rounded once to float.
    EXPECT_EQ(b.a, static_cast<float>(std::cos(theta) / hw)) << c.what;
    EXPECT_EQ(b.b, static_cast<float>(std::sin(theta) / hw)) << c.what;
    EXPECT_EQ(b.c, static_cast<float>(-std::sin(theta) / q.height)) << c.what;
    EXPECT_EQ(b.d, static_cast<float>(std::cos(theta) / q.height)) << c.what;
    EXPECT_EQ(std::tie(b.cx, b.cy, b.cell), std::tie(q.cx, q.cy, q.cell)) << c.what;
  }
}

TEST_F(FrameOutput, AMidAirTurnIsBlankWhenThePictureIsEdgeOn) {
  PetRef p = pet("0123456789abcdef0123456789abcdef");
  p->pic = sheet(128);
  for (double k : {0.25, 0.75}) {
    // Ends the turn that the pass before left running, so this frame really is drawn and smeared.
    // Without the smear, a blank buffer below would prove nothing about clearing.
    p->action = 0;  // at rest: drawn
    frameTargets.blit = smearBlit;
    frame(*p, 300, 200, 60);
    ASSERT_EQ(blits.size(), 1u);
    blits.clear();
    frameTargets.blit = recordBlit;
    acting(*p, 8, k, 60);
    frame(*p, 300, 200, 60);
    EXPECT_TRUE(blits.empty()) << k;
    EXPECT_TRUE(blank(300)) << k;
  }
  acting(*p, 8, 0.5, 60);  // facing away: drawn mirrored
  frame(*p, 300, 200, 60);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_FLOAT_EQ(blits[0].a, -1);
  EXPECT_FLOAT_EQ(blits[0].d, 1);
}

TEST_F(FrameOutput, AFrameAllocatesNothing) {
  // Pets and sheet are made before counting starts, since making them allocates.
  PetRef model = pet("mint", 6), picture = pet("0123456789abcdef0123456789abcdef");
  picture->pic = sheet(128);
  model->walking = true;
  acting(*model, 6, 0.3, 70);
  paints.reserve(8);
  blits.reserve(8);
  frameTargets = FrameTargets{};  // the real paint and blit
  allocationCount = 0;
  countAllocations = true;
  for (int i = 0; i < 4; ++i) {
    frame(*model, 840, 560, 70 + i * 0.03);
    frame(*picture, 840, 560, 70 + i * 0.03);
  }
  // Switched off before the check, so that nothing the test framework allocates is counted.
  countAllocations = false;
  EXPECT_EQ(allocationCount, 0u);
}

}  // namespace
