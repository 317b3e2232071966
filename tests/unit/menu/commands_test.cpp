// What each menu command does.
#include "menu/commands.h"

#include "cloud/asset.h"
#include "cloud/cloud.h"
#include "main/catalogue.h"
#include "main/state.h"
#include "main/team.h"
#include "menu/menu.h"
#include "menu_fixture.h"
#include "native/tovi.h"
#include "render/atlas.h"

using MenuCommand = MenuTest;

TEST_F(MenuCommand, AddEntriesAddEachBuiltInPet) {
  for (size_t k = 0; k < petIds.size(); ++k) {
    SCOPED_TRACE(petTitles[k]);
    roster = {};
    auto main = place(0, "toast", 1680, 864);
    // The third argument names the submenu to search, since a label alone need not be unique in
    // the menu.
    choose(0, std::string(petTitles[k]), "添加爬宠");
    // The main pet holds slot 0, so the new one takes slot 1, the first free slot. Its Y is the
    // work area height less its size: 1040 - 176 = 864.
    ASSERT_NE(roster[1], nullptr);
    EXPECT_EQ(roster[1]->ID, petIds[k]);
    EXPECT_EQ(roster[1]->Size, 176);
    EXPECT_EQ(roster[1]->X, 0);  // the free bottom-left corner
    EXPECT_EQ(roster[1]->Y, 864);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(roster[0], main);
  }
}

TEST_F(MenuCommand, AddingBeyondSixPetsIsRefusedByTheMainPet) {
  for (size_t i = 0; i < 6; ++i) place(i, "mint", 100 * i, 864);
  // With speech off, only a forced line can appear, so the refusal must be one.
  roster[0]->Voice = false;
  // Holds the same pointers as the roster, so the later comparison fails if a pet is replaced or
  // moved, not just if the count changes.
  auto before = roster;
  for (const char* label : {"糯米 · 垂耳兔", "复制当前伙伴"}) {
    SCOPED_TRACE(label);
    // Cleared each time round so that the second label has to produce the refusal itself.
    roster[0]->text.clear();
    // The menu belongs to slot 4, yet the answer is expected from slot 0 and slot 4 stays silent.
    choose(4, label, "添加爬宠");
    EXPECT_EQ(roster, before);
    EXPECT_EQ(roster[0]->text, "最多同时显示 6 只哦");
    EXPECT_TRUE(roster[4]->text.empty());
  }
}

TEST_F(MenuCommand, CopyDuplicatesPersistedFieldsIntoItsOwnLists) {
  auto p = place(0, "toast", 1680, 864, 200);
  p->Suit = 3;
  p->Moves = {3, 1};
  // Unlike toast's own defaults of 1 to 4, so a copy that was built afresh from the pet id would
  // be noticed.
  p->Defaults = {5, 6, 7};
  p->Clothes = {{"mint", 4}};
  p->Orders = {{"mint", {8}}};
  p->Walk = false;
  p->Voice = false;
  p->Top = false;
  p->Sleep = true;
  // Edge is set here only to show that it is not carried over: the copy starts on edge 0, whatever
  // leg the original was on.
  p->Edge = 1;
  p->seq = 5;
  p->focus = time + 100;
  p->text = "嗨";
  p->down = true;
  choose(0, "复制当前伙伴");

  auto c = roster[1];
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, p);
  EXPECT_EQ(c->ID, "toast");
  EXPECT_EQ(c->Title, "吐司");
  EXPECT_EQ(c->Size, 200);
  EXPECT_EQ(c->Suit, 3);
  EXPECT_EQ(c->Moves, (ActionList{3, 1}));
  EXPECT_EQ(c->Defaults, (ActionList{5, 6, 7}));
  EXPECT_EQ(c->Clothes, p->Clothes);
  EXPECT_EQ(c->Orders, p->Orders);
  EXPECT_FALSE(c->Walk || c->Voice || c->Top);
  EXPECT_TRUE(c->Sleep);
  // Placed like any new pet: bottom-left, patrolling the bottom edge.
  EXPECT_EQ(c->X, 0);
  EXPECT_EQ(c->Y, 1040 - 200);
  EXPECT_EQ(c->Edge, 0);
  // Nothing of the moment is copied.
  EXPECT_EQ(c->seq, 0);
  EXPECT_EQ(c->focus, 0);
  EXPECT_TRUE(c->text.empty());
  EXPECT_FALSE(c->down);

  // Changing the copy's containers must leave the original's alone. If Moves were shared, p would
  // now read 3, 1, 2; if Clothes were shared, it would have two entries.
  c->Moves.push_back(2);
  c->Defaults.clear();
  c->Clothes["toast"] = 1;
  c->Orders["mint"].push_back(1);
  EXPECT_EQ(p->Moves, (ActionList{3, 1}));
  EXPECT_EQ(p->Defaults, (ActionList{5, 6, 7}));
  EXPECT_EQ(p->Clothes.size(), 1u);
  EXPECT_EQ(p->Orders["mint"], (ActionList{8}));
}

TEST_F(MenuCommand, CopyOfAPicturePetSharesItsPicture) {
  place(0, "toast", 1680, 864);
  auto p = place(2, "toast", 600, 864);
  // This id is not one of the built-in pets, so the title, hash and picture have to come from the
  // copied record.
  p->ID = "0123456789abcdef0123456789abcdef";
  p->Title = "小团子";
  p->Hash = std::string(64, 'e');
  p->Adopted = true;
  auto art = std::make_shared<Atlas>();
  art->side = 2;
  p->pic = art;
  choose(2, "复制当前伙伴");
  auto c = roster[1];
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ID, p->ID);
  EXPECT_EQ(c->Title, "小团子");
  EXPECT_EQ(c->Hash, p->Hash);
  EXPECT_TRUE(c->Adopted);
  // Compares addresses: both pets hold the same Atlas, whereas the lists of actions are
  // duplicated.
  EXPECT_EQ(c->pic.get(), art.get());
}

TEST_F(MenuCommand, RemoveTakesOutThatSlotOnlyAndHidesItsWindow) {
  place(0, "toast", 1680, 864);
  auto a = place(1, "mochi", 0, 864);
  place(2, "mint", 300, 864);
  auto c = place(4, "toast", 600, 864);

  // Labels count from 1 and slots from 0, so item 3 is slot 2.
  choose(0, "移除 3 · 薄荷");
  EXPECT_EQ(roster[2], nullptr);
  EXPECT_EQ(fake.hides, std::vector<int32_t>{2});
  EXPECT_EQ(roster[1], a);
  // Slots keep their numbers after a removal. The gap at 2 stays, and the pet in slot 4 can still
  // be reached from its own menu.
  EXPECT_EQ(roster[4], c);  // nobody moves up

  choose(4, "移除这只爬宠");
  EXPECT_EQ(roster[4], nullptr);
  EXPECT_EQ(fake.hides, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(count(), 2);
}

TEST_F(MenuCommand, RemoveCommandActsOnTheSlotItWasBuiltFor) {
  place(0, "toast", 1680, 864);
  place(1, "mochi", 0, 864);
  open(0);
  int32_t id = idOf("移除 2 · 糯米");
  // The slot was emptied and refilled before the item was chosen: the slot number counts.
  roster[1] = nullptr;
  // The slot is empty at this point, so the item does nothing and asks for no window to be hidden.
  toviPick(id);
  EXPECT_TRUE(fake.hides.empty());
  place(1, "mint", 0, 864);
  // The same item, labelled for the earlier pet, now removes mint, because it stored the slot
  // number and not the pet.
  toviPick(id);
  EXPECT_EQ(roster[1], nullptr);
  EXPECT_EQ(fake.hides, std::vector<int32_t>{1});
}

TEST_F(MenuCommand, RemoveSlotRefusesTheMainPetAndBadSlots) {
  auto main = place(0, "toast", 1680, 864);
  // Slot 0 is the main pet, 3 is empty, and 6, -1 and 100 lie outside the valid range of 0 to 5,
  // so the range has to be checked before the roster is indexed.
  for (int64_t j : {0, 3, 6, -1, 100}) removeSlot(j);
  EXPECT_EQ(roster[0], main);
  EXPECT_TRUE(fake.hides.empty());
}

TEST_F(MenuCommand, GatherLinesEveryoneUp) {
  place(0, "toast", 10, 10);
  place(3, "mint", 500, 300, 200);
  choose(3, "全部集合");
  // The line is built leftwards from the right edge: slot 0 lands at 1920 - 22 - 176 = 1722, then
  // slot 3 at 1722 - 14 - 200 = 1508. Each pet's own size sets its Y, so all of them stand on the
  // bottom edge.
  EXPECT_EQ(roster[0]->X, 1920 - 22 - 176);
  EXPECT_EQ(roster[0]->Y, 1040 - 176);
  EXPECT_EQ(roster[3]->X, 1920 - 22 - 176 - 14 - 200);
  EXPECT_EQ(roster[3]->Y, 1040 - 200);
  EXPECT_DOUBLE_EQ(roster[3]->wait, time + 8);
}

TEST_F(MenuCommand, PatrolAllStartsAtOnceAndPauseAllResetsTheLeg) {
  auto a = place(0, "toast", 1680, 864);
  auto b = place(5, "mint", 0, 864);
  a->Walk = b->Walk = false;
  // A wait far ahead would hold both pets still; the command has to bring it back to the current
  // time, 130.
  a->wait = b->wait = time + 50;
  time = 130;
  choose(5, "全部巡游");
  for (const auto& p : {a, b}) {
    EXPECT_TRUE(p->Walk);
    EXPECT_DOUBLE_EQ(p->wait, 130);
  }
  // Puts each pet on a different leg so that the reset to edge 0 can be seen on both.
  a->Edge = 2;
  b->Edge = 3;
  choose(0, "暂停巡游");
  for (const auto& p : {a, b}) {
    EXPECT_FALSE(p->Walk);
    EXPECT_EQ(p->Edge, 0);
    EXPECT_DOUBLE_EQ(p->wait, 130);
  }
}

TEST_F(MenuCommand, LocateMakesThatPetSpeakWhateverItsVoiceAndRaisesIt) {
  auto main = place(0, "toast", 1680, 864);
  auto other = place(2, "mint", 0, 864);
  other->Voice = false;
  other->Sleep = true;
  // Chosen from the main pet's menu but aimed at slot 2: that pet wakes, is raised and speaks even
  // with its voice off, and the main pet says nothing.
  choose(0, "定位 3 · 薄荷");
  EXPECT_EQ(fake.raises, std::vector<int32_t>{2});
  EXPECT_EQ(other->text, "我在这里！");
  EXPECT_EQ(other->action, 1);
  EXPECT_DOUBLE_EQ(other->started, time);
  EXPECT_FALSE(other->Sleep);
  EXPECT_TRUE(main->text.empty());
}

TEST_F(MenuCommand, SwitchSpeciesChangesTheMenuPet) {
  auto p = place(3, "toast", 0, 864);
  p->Suit = 3;
  choose(3, "薄荷 · 小狸猫", "切换桌宠");
  EXPECT_EQ(roster[3], p);  // the same record
  EXPECT_EQ(p->ID, "mint");
  EXPECT_EQ(p->Title, "薄荷");
  // Mint has no remembered outfit yet, so it starts with 0. Toast's 3 is kept under its own id and
  // returns on the switch back.
  EXPECT_EQ(p->Suit, 0);
  EXPECT_EQ(p->text, "我来陪你啦！");
  EXPECT_EQ(p->action, 1);
  open(3);
  EXPECT_TRUE(has("切换桌宠 · 薄荷"));
  choose(3, "吐司 · 柯基", "切换桌宠");
  EXPECT_EQ(p->Suit, 3);  // remembered per pet id
}

TEST_F(MenuCommand, OutfitSetsSuitAndShowsItOff) {
  auto p = place(0, "mochi", 1680, 864);
  p->Sleep = true;
  choose(0, "宇航员");
  EXPECT_EQ(p->Suit, 6);
  EXPECT_EQ(p->text, "新造型怎么样？");
  EXPECT_EQ(p->action, 5);
  EXPECT_FALSE(p->Sleep);
  open(0);
  EXPECT_TRUE(has("换服装 · 宇航员"));
  p->Voice = false;
  // Cleared by hand, or the line from the first outfit would still be there and hide whether a new
  // one was spoken.
  p->text.clear();
  choose(0, "原造型");
  EXPECT_EQ(p->Suit, 0);
  EXPECT_TRUE(p->text.empty());  // an ordinary line: voice off keeps it quiet
  EXPECT_EQ(p->action, 5);
}

TEST_F(MenuCommand, ResizeKeepsThePetInsideTheWorkArea) {
  struct Case {
    int64_t x, y, size, wantX, wantY;
  } cases[] = {
      {1800, 900, 320, 1600, 720},
      {1800, 900, 96, 1800, 900},
      {0, 0, 264, 0, 0},
      {1744, 864, 216, 1704, 824},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " px");
    roster = {};
    auto p = place(0, "toast", 0, 0);
    p->X = c.x;
    p->Y = c.y;
    choose(0, std::to_string(c.size) + " px");
    EXPECT_EQ(p->Size, c.size);
    EXPECT_EQ(p->X, c.wantX);
    EXPECT_EQ(p->Y, c.wantY);
  }
  // The pet is now larger than the work area, and the limits become 200 - 320 = -120 and 150 - 320
  // = -170. The position must stop at 0 and not follow them off the screen.
  setScreen(200, 150);
  roster = {};
  auto p = place(0, "toast", 0, 0, 96);
  choose(0, "320 px");
  EXPECT_EQ(p->X, 0);
  EXPECT_EQ(p->Y, 0);
}

TEST_F(MenuCommand, PerformPlaysTheActionWithItsPhrase) {
  // Starts at 1 because action 0 means that no action is playing.
  for (int64_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(moveNames[k]);
    roster = {};
    auto p = place(0, "toast", 1680, 864);
    p->Moves = {5};
    choose(0, std::string(moveNames[k]), "表演动作");
    EXPECT_EQ(p->text, movePhrases[k]);
    EXPECT_EQ(p->action, k);
    // Performing an action is a one-off: the pet's interaction order stays as it was.
    EXPECT_EQ(p->Moves, ActionList{5});
  }
}

// The lines of performing, feeding, dressing up and adding to the order are ordinary
// ones: with speech off the pet stays quiet, yet still plays the action.
TEST_F(MenuCommand, OrdinaryLinesStayQuietWithSpeechOffButTheActionPlays) {
  struct Case {
    const char* header;  // "" for a top-level item
    const char* label;
    int64_t action;
  } cases[] = {
      {"表演动作", "扭扭舞", 6},
      {"", "投喂小饼干", 1},
      {"换服装", "燕尾服", 5},
      {"互动顺序", "鞠躬", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    roster = {};
    auto p = place(0, "toast", 1680, 864);
    p->Voice = false;
    choose(0, c.label, c.header);
    EXPECT_TRUE(p->text.empty());
    EXPECT_EQ(p->action, c.action);
    EXPECT_DOUBLE_EQ(p->started, time);
  }
}

TEST_F(MenuCommand, OrderTogglesAppendRemoveAndKeepTheLastOne) {
  auto p = place(0, "toast", 1680, 864);
  p->Moves = {3, 1};
  p->seq = 7;
  // The number in the label is the place in the order, not the action: entry 2 of 3, 1 is action
  // 1. Changing the list also sends seq back to 0.
  choose(0, "2 · 跳跃");
  EXPECT_EQ(p->Moves, ActionList{3});
  EXPECT_EQ(p->seq, 0);

  p->seq = 4;
  p->Voice = false;
  // Only action 3 is left, so the removal is refused. Nothing changes, and seq keeps its 4 because
  // the order was not edited.
  choose(0, "1 · 摇一摇");
  EXPECT_EQ(p->Moves, ActionList{3});
  EXPECT_EQ(p->seq, 4);
  EXPECT_EQ(p->text, "至少保留一个动作");  // said whatever the voice
  EXPECT_EQ(p->action, 0);

  p->Voice = true;
  // Actions outside the order are listed without a number. Choosing one appends it, so it is
  // offered as entry 2 the next time the menu is built.
  choose(0, "鞠躬", "互动顺序");
  EXPECT_EQ(p->Moves, (ActionList{3, 7}));
  EXPECT_EQ(p->seq, 0);
  EXPECT_EQ(p->text, "谢谢你来陪我。");
  EXPECT_EQ(p->action, 7);
  open(0);
  EXPECT_TRUE(has("2 · 鞠躬"));

  p->seq = 3;
  choose(0, "恢复默认动作");
  EXPECT_EQ(p->Moves, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(p->seq, 0);
  // Appending to Moves after the restore shows whether Defaults was copied or is now the same
  // list.
  p->Moves.push_back(8);
  EXPECT_EQ(p->Defaults, (ActionList{1, 2, 3, 4}));  // a copy, not the same list
}

TEST_F(MenuCommand, FeedJumps) {
  auto p = place(0, "toast", 1680, 864);
  // Plays action 1, the same jump that appears as an entry in the interaction order.
  choose(0, "投喂小饼干");
  EXPECT_EQ(p->text, "嘎嘣脆！再来一块？");
  EXPECT_EQ(p->action, 1);
}

TEST_F(MenuCommand, FocusStartsAndEnds) {
  auto p = place(0, "toast", 1680, 864);
  p->Voice = false;
  choose(0, "专注 25 分钟");
  // 25 minutes are 1500 s, stored as an end time and not as a duration.
  EXPECT_DOUBLE_EQ(p->focus, time + 1500);
  EXPECT_EQ(p->text, "我会安静陪你 25 分钟");
  EXPECT_EQ(p->action, 0);
  time += 600;
  // The same menu place offers the end command while focus runs. Here it is chosen 600 s in, well
  // before the timer would expire, and focus goes to 0 and not to the current time.
  choose(0, "结束专注");
  EXPECT_EQ(p->focus, 0);
  EXPECT_EQ(p->text, "已结束专注");
  EXPECT_EQ(p->action, 0);
  open(0);
  EXPECT_TRUE(has("专注 25 分钟"));
}

TEST_F(MenuCommand, CustomisationPageOpensInTheBrowser) {
  place(0, "toast", 1680, 864);
  choose(0, "照片定制和宠物社区…");
  EXPECT_EQ(fake.opened, std::vector<std::string>{std::string(serviceOrigin) + "/#make"});
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(fake.opened[0].rfind("https://", 0), 0u);
}

TEST_F(MenuCommand, QuitSavesAndStopsTheLoop) {
  auto p = place(0, "toast", 1680, 864);
  p->Size = 250;
  // Called directly to show that quitting writes the roster itself, including the changed size.
  quit();  // on its own, without the save that follows every chosen command
  EXPECT_EQ(fake.stops, 1);
  ASSERT_TRUE(saved());
  EXPECT_NE(saved()->find("\"Size\":250"), std::string::npos);

  // Without deleting the first file, the last check would pass on the old one.
  std::filesystem::remove(teamFile());
  choose(0, "退出绒绒湾");
  EXPECT_EQ(fake.stops, 2);
  EXPECT_TRUE(saved());
}
