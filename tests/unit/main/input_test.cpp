/*
 * Sends pointer events to pets through toviEvent and checks what they change in the shared roster.
 * A press starts a gesture, drags move the pet relative to that press, and the release decides
 * between a click, which plays the next action, and a drag, which plays none. Wheel, gaze and
 * right-click events need no press. The expected numbers rest on pets of size 176, a work area
 * 1920 wide and the fixture's clock.
 */
#include "core_fixture.h"
#include "main/state.h"
#include "native/tovi.h"

using Input = CoreTest;

namespace {
// The lost capture follows the release, so the tests using this also check that it does not repeat
// or undo a finished click.
void click(int32_t slot, int32_t x, int32_t y, int32_t dx = 0, int32_t dy = 0) {
  toviEvent(slot, TOVI_PRESS, x, y);
  if (dx || dy) toviEvent(slot, TOVI_DRAG, x + dx, y + dy);
  toviEvent(slot, TOVI_RELEASE, x + dx, y + dy);
  toviEvent(slot, TOVI_CAPTURE_LOST, 0, 0);
}
}  // namespace

TEST_F(Input, ClicksPlayTheOrderCyclically) {
  auto p = place(0, "toast", 100, 100);
  const int64_t want[] = {1, 2, 3, 4, 1};
  for (int64_t m : want) {
    click(0, 150, 150);
    EXPECT_EQ(p->action, m);
  }
  EXPECT_EQ(p->seq, 5);
  EXPECT_FALSE(p->down);
  EXPECT_DOUBLE_EQ(p->wait, time + 8);
  EXPECT_TRUE(std::filesystem::exists(dir / "team.json"));  // every release saves
}

TEST_F(Input, AClickSaysThePhraseOfItsAction) {
  auto p = place(0, "toast", 100, 100);
  click(0, 150, 150);
  EXPECT_EQ(p->text, "我跳得高不高？");
}

TEST_F(Input, ClickOrDragByDistance) {
  // The limit is 4 px in a straight line, itself still a click: (3, 3) is about 4.24 px away and
  // drags although neither axis exceeds 4.
  struct Case {
    int32_t dx, dy;
    bool drag;
  } cases[] = {{4, 0, false}, {0, -4, false}, {3, 3, true}, {5, 0, true}};
  for (const auto& c : cases) {
    roster = {};
    auto p = place(0, "toast", 100, 100);
    click(0, 150, 150, c.dx, c.dy);
    EXPECT_EQ(p->action, c.drag ? 0 : 1) << c.dx << "," << c.dy;
    EXPECT_EQ(p->X, c.drag ? 100 + c.dx : 100);
    EXPECT_EQ(p->Y, c.drag ? 100 + c.dy : 100);
  }
}

TEST_F(Input, DraggingClampsCountsFromThePressAndResetsTheLeg) {
  auto p = place(0, "toast", 1000, 500);
  p->Edge = 2;
  toviEvent(0, TOVI_PRESS, 1050, 550);
  toviEvent(0, TOVI_DRAG, 3050, 550);
  EXPECT_EQ(p->X, 1920 - 176);
  EXPECT_EQ(p->Edge, 0);
  EXPECT_EQ(p->last, -2);
  toviEvent(0, TOVI_DRAG, 1060, 560);  // back: under the pointer again
  // The offset is 1060 - 1050 = 10 from the press; counting on from the clamped 1744 would leave
  // the pet elsewhere.
  EXPECT_EQ(p->X, 1010);
  EXPECT_EQ(p->Y, 510);
  toviEvent(0, TOVI_DRAG, 1050, 550);  // within 4 px of the press: still a drag
  EXPECT_EQ(p->X, 1000);
  toviEvent(0, TOVI_RELEASE, 1050, 550);
  EXPECT_EQ(p->action, 0);
}

TEST_F(Input, MovesWithoutAPressAndStrayReleasesPlayNothing) {
  auto p = place(0, "toast", 100, 100);
  toviEvent(0, TOVI_DRAG, 500, 500);
  EXPECT_EQ(p->X, 100);
  toviEvent(0, TOVI_PRESS, 150, 150);
  toviEvent(0, TOVI_CAPTURE_LOST, 0, 0);
  toviEvent(0, TOVI_RELEASE, 150, 150);
  EXPECT_EQ(p->action, 0);
  EXPECT_DOUBLE_EQ(p->wait, time + 8);
}

TEST_F(Input, WheelResizesByTwelveWithinLimits) {
  auto p = place(0, "toast", 1800, 900);
  struct Case {
    int32_t delta;
    int64_t size;
  } steps[] = {{120, 188}, {1, 200}, {-1, 188}, {-120, 176}, {0, 176}};
  for (const auto& s : steps) {
    // Only the sign of the delta counts: 1 grows the pet as much as 120, and 0 leaves it alone.
    toviEvent(0, TOVI_WHEEL, s.delta, 0);
    EXPECT_EQ(p->Size, s.size);
  }
  EXPECT_EQ(p->X, 1920 - 200);  // the grown pet was kept inside the work area
  p->Size = 320;
  std::filesystem::remove(dir / "team.json");
  toviEvent(0, TOVI_WHEEL, 120, 0);
  EXPECT_EQ(p->Size, 320);
  EXPECT_TRUE(std::filesystem::exists(dir / "team.json"));  // saved even at the limit
  p->Size = 96;
  toviEvent(0, TOVI_WHEEL, -120, 0);
  EXPECT_EQ(p->Size, 96);
}

TEST_F(Input, GazeFollowsThePointerWithinLimits) {
  auto p = place(0, "toast", 100, 100);
  struct Case {
    int32_t x;
    double gaze;
  } cases[] = {{188, 0}, {188 + 105, 0.35}, {188 + 500, 0.35}, {188 - 105, -0.35},
               {188 + 30, 0.1}, {188 - 60, -0.2}};
  // The pet's centre is 100 + 88 = 188, and the gaze is the distance from it over 300, held within
  // 0.35: 30 px gives 0.1, 500 px gives 0.35. The y of 999 plays no part.
  for (const auto& c : cases) {
    toviEvent(0, TOVI_GAZE, c.x, 999);
    EXPECT_DOUBLE_EQ(p->gaze, c.gaze) << c.x;
  }
}

TEST_F(Input, EventsForMissingSlotsAreIgnored) {
  auto p = place(0, "toast", 100, 100);
  for (int32_t slot : {6, -1, 3}) {
    toviEvent(slot, TOVI_PRESS, 150, 150);
    toviEvent(slot, TOVI_WHEEL, 120, 0);
    toviEvent(slot, TOVI_RIGHT, 150, 150);
  }
  toviEvent(0, 99, 1, 1);
  EXPECT_FALSE(p->down);
  EXPECT_EQ(p->Size, 176);
  EXPECT_TRUE(fake.menus.empty());
}

TEST_F(Input, RightClickOpensTheMenuAndPausesThePatrolAfterwards) {
  auto p = place(1, "toast", 100, 100);
  place(0, "mint", 500, 100);
  int64_t seenMenuPet = -2;
  fake.onMenu = [&](int32_t) {
    seenMenuPet = menuPet;
    time += 10;  // the menu stays open a while
  };
  toviEvent(1, TOVI_RIGHT, 150, 150);
  EXPECT_EQ(fake.menus, std::vector<int32_t>{1});
  EXPECT_EQ(seenMenuPet, 1);
  EXPECT_EQ(menuPet, -1);
  // time is already 10 further on here, so the pause is counted from the menu's closing, not its
  // opening.
  EXPECT_DOUBLE_EQ(p->wait, time + 4);
}

TEST_F(Input, APetRemovedByItsMenuStaysValidAndIsLeftAlone) {
  // Held elsewhere as well: the record outlives its slot, and its patrol is not held back.
  auto kept = place(1, "toast", 100, 100);
  kept->wait = 0;
  fake.onMenu = [](int32_t slot) { roster[slot] = nullptr; };
  toviEvent(1, TOVI_RIGHT, 150, 150);
  EXPECT_FALSE(roster[1]);
  EXPECT_EQ(kept->wait, 0);

  // Held by the slot alone: alive until the menu is done with it, then gone.
  std::weak_ptr<Pet> watch = place(1, "mint", 100, 100);
  // watch owns nothing, so the pet can outlive its slot only if toviEvent holds a reference of its
  // own during the menu.
  bool aliveAfterRemoval = false;
  fake.onMenu = [&](int32_t slot) {
    roster[slot] = nullptr;
    aliveAfterRemoval = !watch.expired();
  };
  toviEvent(1, TOVI_RIGHT, 150, 150);
  EXPECT_TRUE(aliveAfterRemoval);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(roster[1]);
}
