// A pet core with the embedded rig loaded and frame's output recorded: what it hands to
// paint and blit, with a copy of the draw list as it was at the call.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_fixture.h"
#include "main/pet.h"
#include "render/frame.h"
#include "render/rig.h"
#include "render/tuning.h"

struct PaintCall {
  const float* mesh;
  const float* draws;
  int32_t entries;
  uint8_t* pixels;
  int32_t size, span, cx, cy;
  std::vector<float> list;  // the draw entries
};

struct BlitCall {
  const uint8_t* sheet;
  int32_t sheetWidth, cell;
  uint8_t* pixels;
  int32_t size, span, cx, cy;
  float a, b, c, d;
};

struct FrameTest : CoreTest {
  static inline std::vector<PaintCall> paints;
  static inline std::vector<BlitCall> blits;

  static void recordPaint(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels,
                          int32_t size, int32_t span, int32_t cx, int32_t cy) {
    paints.push_back({mesh, draws, entries, pixels, size, span, cx, cy,
                      std::vector<float>(draws, draws + entries * drawEntryFloats)});
  }
  static void recordBlit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels,
                         int32_t size, int32_t span, int32_t cx, int32_t cy, float a, float b, float c,
                         float d) {
    blits.push_back({sheet, sheetWidth, cell, pixels, size, span, cx, cy, a, b, c, d});
  }

  // A paint and a blit that record their call and cover the whole frame with 0xEE, as a
  // frame drawn before would have covered it.
  static void smearPaint(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels,
                         int32_t size, int32_t span, int32_t cx, int32_t cy) {
    recordPaint(mesh, draws, entries, pixels, size, span, cx, cy);
    std::memset(pixels, 0xEE, static_cast<size_t>(size) * size * 4);
  }
  static void smearBlit(const uint8_t* sheet, int32_t sheetWidth, int32_t cell, uint8_t* pixels,
                        int32_t size, int32_t span, int32_t cx, int32_t cy, float a, float b, float c,
                        float d) {
    recordBlit(sheet, sheetWidth, cell, pixels, size, span, cx, cy, a, b, c, d);
    std::memset(pixels, 0xEE, static_cast<size_t>(size) * size * 4);
  }

  // Whether the first size * size pixels of frameBuffer are all 0.
  static bool blank(int64_t size) {
    for (size_t i = 0; i < static_cast<size_t>(size * size * 4); ++i)
      if (frameBuffer[i] != 0) return false;
    return true;
  }

  void SetUp() override {
    CoreTest::SetUp();
    // frame clears only what it drew last; what a test wrote there itself goes here.
    std::memset(frameBuffer, 0, sizeof frameBuffer);
    if (rig.Models.size() != 27) {
      ASSERT_EQ(loadRig(), std::nullopt);
    }
    frameTargets = {recordPaint, recordBlit};
    paints.clear();
    blits.clear();
    tunings = baseTunings;
  }
  void TearDown() override {
    frameTargets = FrameTargets{};
    tunings = baseTunings;
    CoreTest::TearDown();
  }

  // A fresh built-in pet, as newPet makes it: Walk on, on the bottom edge, idle.
  static PetRef pet(const std::string& id, int64_t suit = 0) {
    PetRef p = newPet(id);
    p->Suit = suit;
    return p;
  }

  // Starts action a on p so that it is at progress k at time t.
  static void acting(Pet& p, int64_t a, double k, double t);

  // Index of the node of the given kind in a model.
  static size_t kindIndex(const std::vector<node>& model, int64_t kind) {
    for (size_t j = 0; j < model.size(); ++j)
      if (model[j].K == kind) return j;
    ADD_FAILURE() << "no node of kind " << kind;
    return 0;
  }
};
