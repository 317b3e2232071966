// The whole-body pose and the posing of the rig model.
#include "render/pose.h"

#include <cmath>
#include <numbers>

#include "frame_fixture.h"
#include "main/catalogue.h"

// Puts a pet at fraction k of action a as seen at time t, so a later pose or frame call must use
// the same t to find that k. The number indexes moveDurations unchecked, so a must be in the
// table; the test of numbers outside it sets the fields by hand.
void FrameTest::acting(Pet& p, int64_t a, double k, double t) {
  p.action = a;
  p.started = t - k * moveDurations[static_cast<size_t>(a)];
}

namespace {

constexpr double pi = std::numbers::pi;

using PoseTest = FrameTest;

// An action counts only while its number is in the table and t lies within its run. Each row
// breaks one of these conditions, and the pose must then hold exact neutral values, hence the
// comparisons without tolerance.
TEST_F(PoseTest, WithoutAnActionOnlyTheIdleMotionsMove) {
  PetRef p = pet("toast");
  const double t = 12.34;
  struct Case {
    std::string why;
    int64_t action;
    double started;
    bool sleep;
  };
  const std::vector<Case> cases = {
      {"no action", 0, 0, false},
      {"no action, just after a start time", 0, t - 0.2, false},
      {"an action that has run out", 3, t - 0.83, false},
      {"an action that has not begun", 1, t + 0.01, false},
      {"an action number beyond the table", 9, t - 0.1, false},
      {"a negative action number", -1, t - 0.1, false},
  };
  for (const auto& c : cases) {
    p->action = c.action;
    p->started = c.started;
    const Pose q = pose(*p, 300, 200, t);
    EXPECT_EQ(q.action, 0) << c.why;
    EXPECT_EQ(q.k, 0) << c.why;
    EXPECT_EQ(q.S, 0) << c.why;
    EXPECT_EQ(q.L, 0) << c.why;
    EXPECT_EQ(std::tie(q.lift, q.shift, q.roll, q.spin), std::make_tuple(0.0, 0.0, 0.0, 0.0)) << c.why;
    EXPECT_EQ(std::tie(q.width, q.height, q.cell), std::make_tuple(1.0, 1.0, int64_t{0})) << c.why;
    EXPECT_EQ(std::tie(q.cx, q.cy), std::make_tuple(int64_t{150}, int64_t{150})) << c.why;
  }
}

// The first argument is the action and the second its progress k: zero for action 0, otherwise
// sin(pi * k). It is not a frequency, since wave(4, 0.5) is 1 where sin(4 * pi * 0.5) would be 0.
TEST_F(PoseTest, WaveIsTheActionEnvelope) {
  EXPECT_EQ(wave(0, 0.5), 0);
  EXPECT_DOUBLE_EQ(wave(4, 0.5), 1);
  EXPECT_DOUBLE_EQ(wave(1, 0.25), std::sin(pi / 4));
  EXPECT_NEAR(wave(8, 1), 0, 1e-15);
}

TEST_F(PoseTest, EachActionShapesTheWholeBody) {
  struct Case {
    int64_t action;
    double k;
    double lift, shift, roll, spin, width, height;
    int64_t cell;
  };
  auto S = [](double k) { return std::sin(pi * k); };
  auto L = [](double k) { return std::sin(4 * pi * k); };
  // At k = 0.3, S is 0.809 and sin(1.8) is 0.974, so the height factor is about 0.701. The row for
  // action 2 then expects a lift of 0.32 * (0.701 - 1), about -0.096: the body sinks as it
  // flattens.
  const double squash = 1 - 0.38 * S(0.3) * std::sin(6 * 0.3);
  const double shake = 0.22 * S(0.4) * std::sin(24 * 0.4);
  // Action 1 at k = 0 shows that the start instant already belongs to the action: lift is 0 but
  // the cell is 3. Action 6 appears on both sides of a zero of L: at 0.1 L is 0.951, at 0.35 it is
  // -0.951, so shift and roll change sign, lift stays positive through abs, and the cell goes from
  // 1 to 0.
  const std::vector<Case> cases = {
      {1, 0.5, 0.215, 0, 0, 0, 1, 1, 3},
      {1, 0.0, 0, 0, 0, 0, 1, 1, 3},
      {2, 0.3, 0.32 * (squash - 1), 0, 0, 0, 1 + 0.12 * S(0.3) * std::sin(1.8), squash, 0},
      {3, 0.4, 0, 0.05 * shake, shake, 0, 1, 1, 0},
      {4, 0.75, 0.09 * S(0.75), 0, 2 * pi * 0.75, 0, 1, 1, 0},
      {5, 0.6, 0.04 * S(0.6), 0, 0.055 * S(0.6) * L(0.6), 0, 1 + 0.06 * S(0.6), 1 + 0.06 * S(0.6), 1},
      {6, 0.1, 0.08 * S(0.1) * std::abs(L(0.1)), 0.08 * S(0.1) * L(0.1), 0.28 * S(0.1) * L(0.1), 0, 1, 1, 1},
      {6, 0.35, 0.08 * S(0.35) * std::abs(L(0.35)), 0.08 * S(0.35) * L(0.35), 0.28 * S(0.35) * L(0.35), 0, 1, 1, 0},
      {7, 0.5, -0.08, 0, -0.13, 0, 1, 1 - 0.22, 0},
      {8, 0.25, 0.18 * S(0.25), 0, 0, pi / 2, 1, 1, 3},
  };
  const double t = 50;
  for (const auto& c : cases) {
    PetRef p = pet("mint");
    acting(*p, c.action, c.k, t);
    const Pose q = pose(*p, 400, 300, t);
    const std::string what = "action " + std::to_string(c.action) + " at " + std::to_string(c.k);
    EXPECT_EQ(q.action, c.action) << what;
    // k has been through started = t - k * duration and back, which rounds at t = 50, so it can't
    // be compared exactly.
    EXPECT_NEAR(q.k, c.k, 1e-12) << what;
    EXPECT_NEAR(q.lift, c.lift, 1e-9) << what;
    EXPECT_NEAR(q.shift, c.shift, 1e-9) << what;
    EXPECT_NEAR(q.roll, c.roll, 1e-9) << what;
    EXPECT_NEAR(q.spin, c.spin, 1e-9) << what;
    EXPECT_NEAR(q.width, c.width, 1e-9) << what;
    EXPECT_NEAR(q.height, c.height, 1e-9) << what;
    EXPECT_EQ(q.cell, c.cell) << what;
  }
}

TEST_F(PoseTest, AJumpAtItsMidpointRaisesTheCentre) {
  PetRef p = pet("toast");
  acting(*p, 1, 0.5, 30);
  const Pose q = pose(*p, 336, 224, 30);
  EXPECT_DOUBLE_EQ(q.S, 1);
  EXPECT_DOUBLE_EQ(q.lift, 0.215);
  EXPECT_EQ(q.cx, 168);
  EXPECT_EQ(q.cy, 168 - 48);  // trunc(224 * 0.215) = trunc(48.16)
}

TEST_F(PoseTest, WalkingBobsTheWholePet) {
  PetRef p = pet("toast");
  p->walking = true;
  const double t = pi / 18 + 2 * pi / 9 * 3;  // sin(9t) = 1
  const Pose q = pose(*p, 300, 200, t);
  EXPECT_NEAR(q.walk, 1, 1e-12);
  EXPECT_NEAR(q.lift, 0.024, 1e-12);
  // The pixel offset is cut, not rounded: 4.8 gives 4, where rounding would give 5.
  EXPECT_EQ(q.cy, 150 - 4);  // trunc(200 * 0.024) = trunc(4.8)
}

TEST_F(PoseTest, TheEdgeTurnsThePetUnlessItIsHeld) {
  struct Case {
    int64_t edge;
    bool walk, down;
    double angle;
    int64_t cx, cy;  // of a jump at its midpoint, 336 / 224
  };
  const std::vector<Case> cases = {
      {0, true, false, 0, 168, 168 - 48},
      {1, true, false, pi / 2, 168 + 48, 168},  // the head points at the right border
      {2, true, false, pi, 168, 168 + 48},      // upside down: lift moves it down the screen
      {3, true, false, 3 * pi / 2, 168 - 48, 168},
      {2, true, true, 0, 168, 168 - 48},        // held: upright
      {2, false, false, 0, 168, 168 - 48},      // patrol off: upright
  };
  for (const auto& c : cases) {
    PetRef p = pet("mochi");
    p->Edge = c.edge;
    // Walk, not walking, is what lets the edge turn the pet. No row sets walking, so the expected
    // 48 pixels come from the jump alone.
    p->Walk = c.walk;
    p->down = c.down;
    acting(*p, 1, 0.5, 30);
    const Pose q = pose(*p, 336, 224, 30);
    const std::string what = "edge " + std::to_string(c.edge) + (c.down ? " held" : "") + (c.walk ? "" : " no patrol");
    EXPECT_DOUBLE_EQ(q.edge, c.angle) << what;
    EXPECT_EQ(q.cx, c.cx) << what;
    EXPECT_EQ(q.cy, c.cy) << what;

    frame(*p, 336, 224, 30);
    ASSERT_EQ(paints.size(), 1u) << what;
    // Cleared on each pass so that the size check above counts a single frame.
    paints.clear();
    // The body's world matrix turns the pet's up (its y column) clockwise by the angle.
    const Matrix& body = worldMatrices[0];
    // The y column of a rotation by u is (-sin u, cos u), so negating its first element lets atan2
    // return u. On edge 3 that is pi / 2; adding 3 * pi / 2 gives a full turn, which remainder
    // folds to 0.
    const double up = std::atan2(-body[1], body[5]);  // anticlockwise angle of the y axis
    EXPECT_NEAR(std::remainder(up + c.angle, 2 * pi), 0, 1e-6) << what;
  }
}

// Lift moves the pet toward its head and shift along its own x axis, whichever edge it
// walks on: a wiggle dance (shift 0.0235) while walking (lift 0.024 + 0.0235).
TEST_F(PoseTest, LiftAndShiftFollowTheEdge) {
  struct Case {
    int64_t edge;
    int64_t cx, cy;  // 336 / 224: trunc(224 * lift) = 10, trunc(224 * shift) = 5
  };
  const std::vector<Case> cases = {
      {0, 168 + 5, 168 - 10},   // shift to the right, lift up
      {1, 168 + 10, 168 + 5},   // head at the right border: shift down the screen
      {2, 168 - 5, 168 + 10},   // upside down: shift to the left
      {3, 168 - 10, 168 - 5},
  };
  const double t = pi / 18 + 2 * pi / 9 * 3;  // sin(9t) = 1
  for (const auto& c : cases) {
    PetRef p = pet("toast");
    p->Edge = c.edge;
    // Walk stays as pet() returns it, and the turned rows need it to be on.
    p->walking = true;
    acting(*p, 6, 0.1, t);
    const Pose q = pose(*p, 336, 224, t);
    ASSERT_NEAR(q.shift, 0.08 * std::sin(0.1 * pi) * std::sin(0.4 * pi), 1e-12);
    // Lift takes the absolute value of the same product that shift uses. The two agree here
    // because L is positive at k = 0.1; a moment with negative L would need another formula.
    ASSERT_NEAR(q.lift, 0.024 + q.shift, 1e-12);
    EXPECT_EQ(q.cx, c.cx) << "edge " << c.edge;
    EXPECT_EQ(q.cy, c.cy) << "edge " << c.edge;
  }
}

TEST_F(PoseTest, ASleepingPetIsDrawnSleepingWhateverItsAction) {
  PetRef p = pet("toast");
  p->Sleep = true;
  const double t = 44.4;
  // A jump at its highest point would give S = 1 and raise the pet, so the zeros below show that
  // sleep overrides an action still under way.
  acting(*p, 1, 0.5, t);
  const Pose q = pose(*p, 336, 224, t);
  EXPECT_EQ(q.action, 0);
  EXPECT_EQ(q.S, 0);
  EXPECT_EQ(q.cell, 2);
  EXPECT_DOUBLE_EQ(q.lift, -0.052);
  EXPECT_DOUBLE_EQ(q.height, 0.86 + 0.023 * std::sin(2 * t));
  // The offset is cut toward zero: 224 * -0.052 is -11.648 and becomes -11, where rounding down
  // would give -12.
  EXPECT_EQ(q.cy, 168 + 11);  // lowered by trunc(224 * 0.052)

  // Eyes nearly shut: 0.055 of their height.
  frame(*p, 336, 224, t);
  const auto& model = rig.Models[0];
  for (int64_t kind : {2, 3}) {
    const size_t eye = kindIndex(model, kind), head = kindIndex(model, 1);
    // The factor 0.055 lies below 0.08, the least the blink formula in JointsMoveByTheirKind can
    // give, so the sleeping eyes don't follow the blink. The comparison is exact, so the products
    // must be formed in this order: local scale first, then the head.
    EXPECT_EQ(worldMatrices[eye], worldMatrices[head].mul(model[eye].M.mul(scale(1, 0.055, 1))));
  }
}

TEST_F(PoseTest, BodySizeAndRestingHeightBySpeciesAndOutfit) {
  const double t = 7.7;
  const float breath = static_cast<float>(0.023 * std::sin(2.8 * t) - 0.064);
  // The further 0.15 is subtracted in double before the cast. Taking it from the rounded breath
  // could differ in the last bit and fail the exact comparison.
  const float lowered = static_cast<float>(0.023 * std::sin(2.8 * t) - 0.064 - 0.15);
  for (int64_t species = 0; species < 3; ++species)
    for (int64_t outfit = 0; outfit < 9; ++outfit) {
      PetRef p = pet(std::string(petIds[species]), outfit);
      frame(*p, 300, 200, t);
      // Species 1 is small in every outfit, the other two in outfits 5, 7 and 8. The lower resting
      // height goes with the species alone, not with the small size.
      const bool small = species == 1 || outfit == 5 || outfit == 7 || outfit == 8;
      const Matrix& body = worldMatrices[0];
      const std::string what = std::string(petIds[species]) + " outfit " + std::to_string(outfit);
      // Upright with no roll, the body's y column is exactly the body size.
      EXPECT_EQ(body[5], small ? 0.817f : 0.907f) << what;
      EXPECT_EQ(body[7], species == 1 ? lowered : breath) << what;
      EXPECT_EQ(body[11], 0) << what;
    }
}

// Every node's world matrix is its parent's times its local one, and the local one of a
// joint moves as its kind says.
TEST_F(PoseTest, JointsMoveByTheirKind) {
  PetRef p = pet("mint", 2);
  p->walking = true;
  p->gaze = 0.2;
  // This moment also catches the blink at its deepest: 100.05 less 27 periods of 3.7 leaves 0.15,
  // so blink is about 0.08 and the eye scaling is really exercised.
  const double t = 100.05;  // sin(9t) > 0: the -x foot is up
  ASSERT_GT(std::sin(9 * t), 0.2);
  acting(*p, 5, 0.5, t);  // S = 1
  frame(*p, 400, 260, t);
  ASSERT_EQ(paints.size(), 1u);

  const tuning& look = tunings[2];
  const double S = 1, walk = std::sin(9 * t);
  const double blink = std::min(1.0, 0.08 + 10 * std::abs(std::fmod(t, 3.7) - 0.15));
  // Models are stored by species, nine outfits each, so mint in outfit 2 is at index 20.
  const auto& model = rig.Models[2 * 9 + 2];
  const Pose q = pose(*p, 400, 260, t);
  ASSERT_EQ(q.action, 5);

  const Matrix r = rz(-q.edge - q.roll);
  // The rightmost factor is the turn about the pet's own upright axis: spin, a fixed -0.16 and the
  // gaze of 0.2. Scaling follows, and the edge and roll come last.
  Matrix body = r.mul(scale(0.907 * q.width, 0.907 * q.height, 0.907)).mul(ry(q.spin - 0.16 + 0.2));
  const float y = static_cast<float>(0.023 * std::sin(2.8 * t) - 0.064);
  // Elements 3, 7 and 11 are the translation. It runs along the rotated y axis, unscaled by the
  // body size, so breathing follows the edge and roll. The walking lift is absent because pose
  // puts it into cx and cy.
  body[3] = r[1] * y, body[7] = r[5] * y, body[11] = 0;
  EXPECT_EQ(worldMatrices[0], body);

  size_t drawn = 0;
  // Node 0 is the body, checked above. The other nodes are compared through their parent's matrix
  // as the frame left it, so a failure points at the node whose own step differs.
  for (size_t j = 1; j < model.size(); ++j) {
    const node& n = model[j];
    Matrix local = n.M;
    switch (n.K) {
      case 1: local = n.M.rot(look.Tilt + 0.042 * std::sin(1.76 * t) + 0.13 * S).mul(ry(0.045 * std::sin(t))); break;
      case 2: case 3: local = n.M.mul(scale(1, blink, 1)); break;
      case 4: local = n.M.rot(look.Ear * std::sin(3.1 * t) + 0.45 + 0.18 * S); break;
      case 5: local = n.M.rot(-(look.Ear * std::sin(3.1 * t) + 0.45 + 0.18 * S)); break;
      case 6: local = n.M.rot(-0.42 - S); break;
      case 7: local = n.M.rot(look.Waving * std::sin(3.1 * t) + 2.04 + 0.68 * S); break;
      // Holds because walk is positive at this t, about 0.93, which raises the foot by about 0.2.
      // Kinds without a case must keep their resting matrix at this moment.
      case 8: local[7] += static_cast<float>(0.216 * walk); break;
      default: break;
    }
    EXPECT_EQ(worldMatrices[j], worldMatrices[n.P].mul(local)) << "node " << j << " kind " << n.K;
    // Nodes with a negative G have a matrix for their children but no draw entry, so they are left
    // out of the count.
    drawn += n.G >= 0;
  }
  EXPECT_EQ(paints[0].entries, static_cast<int32_t>(drawn));
}

TEST_F(PoseTest, ATuningChangeRecoloursExactlyTheCoatParts) {
  tunings[1].Coat = 0x123456;
  tunings[1].Accent = 0x654321;
  for (int64_t species = 0; species < 3; ++species)
    for (int64_t outfit = 0; outfit < 9; ++outfit) {
      paints.clear();
      frame(*pet(std::string(petIds[species]), outfit), 300, 200, 3);
      ASSERT_EQ(paints.size(), 1u);
      const auto& model = rig.Models[static_cast<size_t>(species * 9 + outfit)];
      size_t entry = 0, coat = 0;
      for (const node& n : model) {
        // The draw list skips these nodes, so entry must not advance for them or later colours
        // would be compared with the wrong part.
        if (n.G < 0) continue;
        int64_t expected = n.C;
        // The built-in coat and accent values of mochi serve as markers in the model. Both tests
        // read n.C, not expected, so a replaced colour isn't replaced again.
        if (species == 1 && n.C == 0xFFEEE0) expected = 0x123456, ++coat;
        if (species == 1 && n.C == 0xAC91F2) expected = 0x654321;
        // Element 1 of an entry is the colour as a float, which holds 24-bit values exactly.
        EXPECT_EQ(paints[0].list[entry * drawEntryFloats + 1], static_cast<float>(expected));
        ++entry;
      }
      if (species == 1) {
        // Without a coat part in the model, the colour checks would pass with nothing recoloured.
        EXPECT_GT(coat, 0u);
      }
    }
}

TEST_F(PoseTest, TheBuiltInTuningsInSpeciesOrder) {
  const std::vector<tuning> builtIn = {
      {"toast", 0xF69B45, 0x35BAA0, 0.095, 0.15, 0.042},
      {"mochi", 0xFFEEE0, 0xAC91F2, -0.09, 0.11, 0.092},
      {"mint", 0x8A9EAB, 0xFF7157, 0.045, 0.18, 0.038},
  };
  EXPECT_EQ(baseTunings, builtIn);
  // The order matters because code indexes tunings by species number, the same number that indexes
  // petIds.
  for (size_t i = 0; i < builtIn.size(); ++i) EXPECT_EQ(builtIn[i].ID, petIds[i]);
}

TEST_F(PoseTest, APetThatIsNotBuiltInIsDrawnAsToastInItsFirstOutfit) {
  // The changed coat shows that the unknown pet takes toast's current tuning, not just its shapes.
  tunings[0].Coat = 0x00FF00;
  PetRef stranger = pet("0123456789abcdef0123456789abcdef", 0);
  stranger->Suit = 4;
  frame(*stranger, 300, 200, 9);
  // Drawn at the same time t, since the idle motions depend on it and the two lists must match
  // exactly.
  frame(*pet("toast", 0), 300, 200, 9);
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].list, paints[1].list);
  EXPECT_EQ(paints[0].entries, paints[1].entries);
  bool green = false;
  for (int32_t e = 0; e < paints[0].entries; ++e) green |= paints[0].list[e * drawEntryFloats + 1] == 0x00FF00;
  EXPECT_TRUE(green);
}

}  // namespace
