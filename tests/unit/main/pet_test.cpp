/*
 * Checks the pet record apart from input and drawing: its defaults, the repairs made by clean()
 * and clamp(), what say() and change() alter, and the lookups index() and count(). Most tests set
 * a few fields, call one method and compare the fields afterwards. clean() handles values that do
 * not depend on the screen, while clamp() handles the position and needs the work area set by
 * setScreen().
 */
#include "core_fixture.h"
#include "cloud/asset.h"
#include "main/catalogue.h"
#include "main/state.h"

using PetRecord = CoreTest;

TEST_F(PetRecord, NewPetStartsWithItsDefaults) {
  auto p = newPet("toast");
  EXPECT_EQ(p->Title, "吐司");
  EXPECT_EQ(p->Size, 176);
  EXPECT_TRUE(p->Walk && p->Voice && p->Top);
  EXPECT_FALSE(p->Sleep);
  EXPECT_EQ(p->Moves, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(p->Defaults, (ActionList{1, 2, 3, 4}));
  // A new pet holds its first wait for 6 from the current time.
  EXPECT_DOUBLE_EQ(p->wait, time + 6);
  EXPECT_EQ(newPet("mochi")->Title, "糯米");
  EXPECT_EQ(newPet("mint")->Title, "薄荷");
}

TEST_F(PetRecord, CleanClampsFieldsIntoRange) {
  struct Case {
    int64_t size, edge, suit, wantSize, wantEdge, wantSuit;
  } cases[] = {
      {95, -1, -3, 96, 0, 0},
      {400, 7, 9, 320, 3, 8},
      {200, 2, 5, 200, 2, 5},
  };
  // The rows lie below, above and inside the ranges: Size 96 to 320, Edge 0 to 3, Suit 0 to 8.
  for (const auto& c : cases) {
    Pet p;
    p.Size = c.size;
    p.Edge = c.edge;
    p.Suit = c.suit;
    p.clean();
    EXPECT_EQ(p.Size, c.wantSize);
    EXPECT_EQ(p.Edge, c.wantEdge);
    EXPECT_EQ(p.Suit, c.wantSuit);
  }
}

TEST_F(PetRecord, ValidActionLists) {
  // A valid list is not empty, repeats nothing and holds only actions from 1 to 8.
  EXPECT_TRUE(valid({1}));
  EXPECT_TRUE(valid({8, 1, 5}));
  EXPECT_FALSE(valid({}));
  EXPECT_FALSE(valid({1, 1}));
  EXPECT_FALSE(valid({0, 2}));
  EXPECT_FALSE(valid({9}));
}

TEST_F(PetRecord, CleanRepairsBrokenOrders) {
  Pet p;
  p.Defaults = {5, 6};
  p.Moves = {1, 1};
  p.clean();
  EXPECT_EQ(p.Moves, (ActionList{5, 6}));
  p.Moves.push_back(7);  // a copy, not shared with Defaults
  EXPECT_EQ(p.Defaults, (ActionList{5, 6}));

  Pet q;
  q.Defaults = {0};
  q.Moves = {};
  // Defaults must be repaired before Moves. In the other order Moves would take over the broken
  // {0} instead of {1, 2, 3, 4}.
  q.clean();
  EXPECT_EQ(q.Defaults, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(q.Moves, (ActionList{1, 2, 3, 4}));
}

TEST_F(PetRecord, CleanRestoresCatalogueTitlesAndLimitsCustomOnes) {
  Pet builtin;
  builtin.ID = "mint";
  builtin.Title = "something else";
  builtin.clean();
  EXPECT_EQ(builtin.Title, "薄荷");

  Pet custom;
  custom.ID = std::string(32, 'a');
  custom.Title = std::string(100, 'x');
  // A title of 100 is still accepted and 101 is replaced by the fallback, but an empty title is
  // left empty.
  custom.clean();
  EXPECT_EQ(custom.Title, std::string(100, 'x'));
  custom.Title += "x";
  custom.clean();
  EXPECT_EQ(custom.Title, "定制伙伴");
  custom.Title = "";
  custom.clean();
  EXPECT_EQ(custom.Title, "");
}

TEST_F(PetRecord, ClampKeepsThePetInsideTheWorkArea) {
  setScreen(1000, 700);
  Pet p;
  p.Size = 176;
  p.X = 900;
  p.Y = 650;
  p.clamp();
  EXPECT_EQ(p.X, 824);
  EXPECT_EQ(p.Y, 524);
  p.X = p.Y = -20;
  p.clamp();
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 0);
  setScreen(100, 100);  // smaller than the pet
  p.X = p.Y = 50;
  // The upper bound is 100 - 176 = -76 here, so the lower bound 0 has to win.
  p.clamp();
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 0);
}

TEST_F(PetRecord, SayShowsTheLineOnlyWithVoiceOrForce) {
  auto p = newPet("toast");
  p->last = 5;
  p->Sleep = true;
  p->say("hello", 2, false);
  EXPECT_EQ(p->text, "hello");
  EXPECT_DOUBLE_EQ(p->until, time + 3.4);
  EXPECT_EQ(p->action, 2);
  EXPECT_DOUBLE_EQ(p->started, time);
  EXPECT_FALSE(p->Sleep);
  EXPECT_EQ(p->last, -2);

  p->Voice = false;
  p->last = 5;
  time += 1;
  p->say("quiet", 3, false);
  EXPECT_EQ(p->text, "hello");  // the previous line stays until it expires
  EXPECT_EQ(p->action, 3);      // the action still starts
  EXPECT_EQ(p->last, -2);       // and a frame is still forced
  // Forcing shows the text although Voice is off, and action 0 leaves the running action 3 in
  // place.
  p->say("forced", 0, true);
  EXPECT_EQ(p->text, "forced");
  EXPECT_EQ(p->action, 3);
}

TEST_F(PetRecord, ChangeRemembersOutfitAndOrderPerPet) {
  auto p = newPet("toast");
  p->Suit = 3;
  p->Moves = {4, 3};
  p->seq = 7;
  p->X = 10;
  p->Size = 200;
  // Switching first files the outfit and order under the old ID, then loads those of the new one.
  // mint has none yet, so it gets suit 0 and its default order; position and size stay.
  p->change("mint", nullptr);
  EXPECT_EQ(p->ID, "mint");
  EXPECT_EQ(p->Title, "薄荷");
  EXPECT_EQ(p->Suit, 0);
  EXPECT_EQ(p->Moves, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(p->seq, 0);
  EXPECT_EQ(p->text, "我来陪你啦！");
  EXPECT_EQ(p->action, 1);
  EXPECT_EQ(p->X, 10);
  EXPECT_EQ(p->Size, 200);

  p->change("toast", nullptr);
  EXPECT_EQ(p->Suit, 3);
  EXPECT_EQ(p->Moves, (ActionList{4, 3}));
  // Leaving mint filed its suit as well, even though it is 0.
  EXPECT_EQ(p->Clothes.at("mint"), 0);
}

TEST_F(PetRecord, ChangeWearsAnAsset) {
  auto p = newPet("toast");
  Asset a;
  a.name = "小橘";
  a.hash = std::string(64, 'f');
  a.steps = {6, 5};
  a.adopted = true;
  std::string id(32, 'b');
  p->change(id, &a);
  EXPECT_EQ(p->Title, "小橘");
  EXPECT_EQ(p->Hash, a.hash);
  EXPECT_EQ(p->Defaults, (ActionList{6, 5}));
  EXPECT_EQ(p->Moves, (ActionList{6, 5}));
  EXPECT_TRUE(p->Adopted);
  // Going back to a catalogue pet must clear what came from the asset, while the order stays filed
  // under the asset's ID.
  p->change("toast", nullptr);
  EXPECT_TRUE(p->Hash.empty());
  EXPECT_FALSE(p->Adopted);
  EXPECT_EQ(p->Orders.at(id), (ActionList{6, 5}));
}

TEST_F(PetRecord, IndexAndCount) {
  EXPECT_EQ(index("toast"), 0);
  EXPECT_EQ(index("mochi"), 1);
  EXPECT_EQ(index("mint"), 2);
  // The lookup minds case, and an unknown or empty ID gives -1.
  EXPECT_EQ(index("Toast"), -1);
  EXPECT_EQ(index(""), -1);
  EXPECT_EQ(count(), 0);
  roster[0] = newPet("toast");
  roster[4] = newPet("mint");
  // Filled slots are counted, so the gap between 0 and 4 does not matter.
  EXPECT_EQ(count(), 2);
}
