// paint against the plain reference on the draw lists of the real models: every
// species in every outfit, idle, each action, napping, patrolling each edge and held,
// at the two frame sides the desktop uses most. Both triangle stages are compared.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "lanes_fixture.h"
#include "main/catalogue.h"
#include "render/paint_reference.h"
#include "render/raster.h"

namespace {

struct Moment {
  std::string name;
  std::function<void(Pet&, double t)> set;
};

// The poses of one model; `shift` moves the moment of each action so that across the
// models every action is seen early, midway and late.
std::vector<Moment> moments(int shift) {
  std::vector<Moment> list = {{"idle", [](Pet&, double) {}}};
  for (int64_t a = 1; a <= 8; ++a) {
    const double k = 0.25 * (1 + (a + shift) % 3);
    list.push_back({"action " + std::to_string(a) + " at " + std::to_string(k),
                    [a, k](Pet& p, double t) { FrameTest::acting(p, a, k, t); }});
  }
  list.push_back({"napping", [](Pet& p, double) { p.Sleep = true; }});
  for (int64_t e = 0; e < 4; ++e)
    list.push_back({"walking on edge " + std::to_string(e), [e](Pet& p, double) {
                      p.walking = true;
                      p.Edge = e;
                    }});
  list.push_back({"held", [](Pet& p, double) {
                    p.down = true;
                    p.Edge = 2;
                  }});
  return list;
}

using PaintOnModels = FrameTest;

TEST_F(PaintOnModels, EveryModelAndPoseByteForByte) {
  std::vector<uint8_t> reference(840 * 840 * 4), fast(840 * 840 * 4);
  int drawn = 0;
  for (int species = 0; species < 3; ++species) {
    for (int suit = 0; suit < 9; ++suit) {
      const std::vector<Moment> list = moments(species * 9 + suit);
      for (size_t m = 0; m < list.size(); ++m) {
        // Each pose at one of the two sides, alternating from model to model.
        const int32_t size = (m + static_cast<size_t>(suit)) % 2 ? 840 : 528;
        SCOPED_TRACE(std::string(petIds[species]) + " outfit " + std::to_string(suit) + ", " +
                     list[m].name + ", side " + std::to_string(size));
        PetRef p = pet(std::string(petIds[species]), suit);
        const double t = 20.3 + 0.37 * static_cast<double>(m);
        list[m].set(*p, t);
        paints.clear();
        frame(*p, size, size * 2 / 3, t);
        ASSERT_EQ(paints.size(), 1u);
        const PaintCall& c = paints[0];
        const auto bytes = static_cast<size_t>(size) * size * 4;
        std::fill_n(reference.begin(), bytes, 0);
        paintReference(c.mesh, c.list.data(), c.entries, reference.data(), size, c.span, c.cx, c.cy);
        eachLaneSet([&] {
          std::fill_n(fast.begin(), bytes, 0);
          paint(c.mesh, c.list.data(), c.entries, fast.data(), size, c.span, c.cx, c.cy);
          ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + static_cast<ptrdiff_t>(bytes),
                                 reference.begin()));
        });
        if (HasFatalFailure()) return;
        for (size_t i = 3; i < bytes; i += 4) drawn += reference[i] != 0;
      }
    }
  }
  // The comparison saw pets, not empty frames.
  EXPECT_GT(drawn, 27 * 15 * 20000);
}

}  // namespace
