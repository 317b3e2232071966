#include "core_fixture.h"
#include "main/placement.h"
#include "main/state.h"

using Placement = CoreTest;

TEST_F(Placement, AddPicksTheFreestBottomSpot) {
  place(0, "toast", 1680, 864);
  add(newPet("mochi"));
  ASSERT_TRUE(roster[1]);
  EXPECT_EQ(roster[1]->X, 0);
  EXPECT_EQ(roster[1]->Y, 864);
  EXPECT_EQ(roster[1]->Edge, 0);
  EXPECT_DOUBLE_EQ(roster[1]->wait, time + 5);
  EXPECT_EQ(roster[1]->last, -5);

  // The third pet takes the first column that is Size + 45 from both: 3 * 1744 / 23.
  add(newPet("mint"));
  ASSERT_TRUE(roster[2]);
  EXPECT_EQ(roster[2]->X, 227);
  EXPECT_EQ(roster[2]->Y, 864);
}

TEST_F(Placement, AddWeighsTheRightEdgeTheDistanceCapAndTheBottomBonus) {
  struct Case {
    const char* what;
    int64_t w, h;
    std::vector<std::pair<int64_t, int64_t>> pets;
    int64_t x, y;
  } cases[] = {
      // Only the last column, flush with the right edge, is clear of the crowd.
      {"right edge", 600, 200, {{0, 24}, {106, 24}, {212, 24}, {318, 24}}, 424, 24},
      // Column 3 is exactly Size + 45 away, as good as any farther spot: the earlier wins.
      {"cap", 1920, 1040, {{6, 864}}, 227, 864},
      // Bottom 24 + 35 beats the top spot 58.2 away.
      {"bottom bonus", 200, 229, {{0, 53}}, 24, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    roster = {};
    setScreen(c.w, c.h);
    for (size_t i = 0; i < c.pets.size(); ++i) place(i, "toast", c.pets[i].first, c.pets[i].second);
    add(newPet("mint"));
    ASSERT_TRUE(roster[c.pets.size()]);
    EXPECT_EQ(roster[c.pets.size()]->X, c.x);
    EXPECT_EQ(roster[c.pets.size()]->Y, c.y);
  }
}

TEST_F(Placement, AddFillsTheFirstEmptySlot) {
  place(0, "toast", 1680, 864);
  place(1, "mint", 0, 864);
  place(3, "mint", 900, 864);
  add(newPet("mochi"));
  EXPECT_EQ(roster[2]->ID, "mochi");
  EXPECT_FALSE(roster[4]);
}

TEST_F(Placement, AddGoesToTheTopRowWhenTheBottomIsCrowded) {
  setScreen(600, 700);
  // Pets stand 106 px apart from 0 to 424, so no bottom column is the needed 176 + 45 = 221 px
  // from all of them.
  for (int i = 0; i < 5; ++i) place(i, "toast", i * 106, 524);
  add(newPet("mint"));
  ASSERT_TRUE(roster[5]);
  EXPECT_EQ(roster[5]->X, 0);
  EXPECT_EQ(roster[5]->Y, 0);
  EXPECT_EQ(roster[5]->Edge, 2);
}

TEST_F(Placement, AddWithSixPetsIsRefusedByTheMainPet) {
  for (int i = 0; i < 6; ++i) place(i, "toast", i * 200, 864);
  roster[0]->Voice = false;
  auto before = roster;
  add(newPet("mint"));
  // Slots compare by pointer, so the same pets must still be in the same places. The refusal shows
  // although Voice is off.
  EXPECT_EQ(roster, before);
  EXPECT_EQ(roster[0]->text, "最多同时显示 6 只哦");
}

TEST_F(Placement, GatherLinesPetsUpInRowsFromTheBottomRight) {
  setScreen(1366, 728);
  for (int i = 0; i < 6; ++i) place(i, "toast", 5, 5, 320);
  roster[2]->Edge = 3;
  gather();
  // The first X is 1366 - 22 - 320 = 1024 and each further one is 320 + 14 less. After 22 the row
  // is full, and the next lies 334 higher: 408 - 334 = 74.
  const int64_t want[6][2] = {{1024, 408}, {690, 408}, {356, 408}, {22, 408}, {1024, 74}, {690, 74}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(roster[i]->X, want[i][0]) << i;
    EXPECT_EQ(roster[i]->Y, want[i][1]) << i;
    EXPECT_EQ(roster[i]->Edge, 0);
    EXPECT_DOUBLE_EQ(roster[i]->wait, time + 8);
    EXPECT_EQ(roster[i]->last, -2);
  }
}

TEST_F(Placement, GatherBreaksRowsOnlyWhenFullAndStacksOnTheRowBelow) {
  setScreen(388, 1040);
  place(0, "toast", 0, 0);
  place(1, "mint", 0, 0);
  gather();
  // 388 - 22 - 176 - 14 leaves exactly 176: the second pet still fits in the row.
  EXPECT_EQ(roster[1]->X, 0);
  EXPECT_EQ(roster[1]->Y, 864);

  // A tall pet alone, a row of small ones 14 px above it, then a row above the small ones.
  roster = {};
  setScreen(400, 1040);
  const int64_t sizes[] = {320, 96, 96, 96, 96};
  for (int i = 0; i < 5; ++i) place(i, "toast", 0, 0, sizes[i]);
  gather();
  const int64_t want[5][2] = {{58, 720}, {282, 610}, {172, 610}, {62, 610}, {282, 500}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(roster[i]->X, want[i][0]) << i;
    EXPECT_EQ(roster[i]->Y, want[i][1]) << i;
  }
}

TEST_F(Placement, GatherSkipsEmptySlots) {
  place(0, "toast", 0, 0);
  place(3, "mint", 0, 0, 96);
  gather();
  EXPECT_EQ(roster[0]->X, 1920 - 22 - 176);
  EXPECT_EQ(roster[3]->X, 1920 - 22 - 176 - 14 - 96);
  EXPECT_EQ(roster[3]->Y, 1040 - 96);
}

TEST_F(Placement, PatrolTurnsAtACornerThenClimbs) {
  auto p = place(0, "toast", 1920 - 176, 1040 - 176);
  p->Edge = 0;
  // At the corner a step only turns; the climb of 2 px starts with the next one.
  p->move();
  EXPECT_EQ(p->Edge, 1);
  EXPECT_EQ(p->X, 1744);
  EXPECT_EQ(p->Y, 864);
  p->move();
  EXPECT_EQ(p->Y, 862);
  EXPECT_EQ(p->X, 1744);
}

TEST_F(Placement, PatrolWalksOntoTheLegFirst) {
  auto p = place(0, "toast", 500, 764);  // 100 pixels above the bottom line
  for (int i = 0; i < 50; ++i) p->move();
  EXPECT_EQ(p->X, 500);
  EXPECT_EQ(p->Y, 864);
  p->move();
  EXPECT_EQ(p->X, 502);
  EXPECT_EQ(p->Y, 864);
}

TEST_F(Placement, PatrolGoesAroundTheWholeWorkArea) {
  setScreen(400, 300);
  auto p = place(0, "toast", 0, 300 - 96, 96);
  int64_t turns = 0, last = p->Edge;
  // A round is 2 * (304 + 204) = 1016 px, about 508 steps of 2 px plus the turns; 2000 just stops
  // a patrol that gets stuck.
  for (int i = 0; i < 2000 && turns < 4; ++i) {
    p->move();
    if (p->Edge != last) ++turns, last = p->Edge;
  }
  EXPECT_EQ(turns, 4);
  EXPECT_EQ(p->Edge, 0);
  EXPECT_EQ(p->X, 0);
  EXPECT_EQ(p->Y, 300 - 96);
}

TEST_F(Placement, PatrolYieldsOnlyToAPatrollingPetAhead) {
  auto p = place(0, "toast", 500, 864);
  auto o = place(1, "mint", 600, 864);  // 100 < 0.42 * 352 ahead on the bottom leg
  o->walking = false;
  p->move();
  EXPECT_EQ(p->X, 502);  // a pet that does not patrol is no obstacle
  o->walking = true;
  // The distance of 100 is below 0.42 * 352 = 147.84, so the pet stands still for this step.
  p->move();
  EXPECT_EQ(p->X, 502);
  o->X = 400;  // behind: no longer in the way
  p->move();
  EXPECT_EQ(p->X, 504);
}

TEST_F(Placement, PatrolYieldsToAPetCloseAheadMeasuredCentreToCentre) {
  struct Case {
    const char* what;
    int64_t size, y, otherSize, otherX, otherY;
    bool blocked;
  } cases[] = {
      {"within 0.42 of the sizes", 176, 864, 176, 647, 864, true},  // 147 < 147.84
      {"just beyond", 176, 864, 176, 648, 864, false},
      {"level with it, not ahead", 176, 864, 176, 500, 764, false},
      // Centres 112 right and 112 up of a small pet, under 0.42 * 416.
      {"a larger pet ahead", 96, 944, 320, 500, 720, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    roster = {};
    auto p = place(0, "toast", 500, c.y, c.size);
    place(1, "mint", c.otherX, c.otherY, c.otherSize)->walking = true;
    p->move();
    EXPECT_EQ(p->X, c.blocked ? 500 : 502);
  }
}
