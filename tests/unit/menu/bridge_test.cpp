// The core's half of the menu bridge: items and their ids, and what a chosen id does.
#include <nlohmann/json.hpp>

#include "cloud/art.h"
#include "main/state.h"
#include "menu/menu.h"
#include "menu_fixture.h"
#include "native/tovi.h"
#include "render/atlas.h"

using MenuBridge = MenuTest;

TEST_F(MenuBridge, AddEntryNumbersItemsByTheirPosition) {
  int runs = 0;
  addEntry("一", 0, -1, {});
  addEntry("二", 1, 0, [&] { ++runs; });
  addEntry(std::string(300, 'x'), 1, 1, [&] { runs += 10; });
  ASSERT_EQ(fake.entries.size(), 3u);
  EXPECT_EQ(fake.entries[0].label, "一");
  EXPECT_EQ(fake.entries[0].id, 1);
  EXPECT_EQ(fake.entries[0].state, -1);
  EXPECT_EQ(fake.entries[1].sub, 1);
  EXPECT_EQ(fake.entries[1].id, 2);
  EXPECT_EQ(fake.entries[2].label, std::string(300, 'x'));  // the shell decides what fits
  EXPECT_EQ(fake.entries[2].id, 3);
  EXPECT_EQ(fake.entries[2].state, 1);
  place(0, "toast", 0, 0);
  toviPick(3);
  EXPECT_EQ(runs, 10);
  toviPick(2);
  EXPECT_EQ(runs, 11);
}

TEST_F(MenuBridge, IdsWithoutAnActionDoNothing) {
  auto main = place(0, "toast", 1680, 864);
  auto other = place(1, "mint", 0, 864);
  auto entries = open(0);
  int32_t header = idOf("多宠物配置");
  int32_t separator = 0;
  for (const auto& e : entries)
    if (e.state == -2) separator = e.id;
  ASSERT_GT(separator, 0);
  main->last = other->last = 7;
  for (int32_t id :
       {0, -1, -100, header, separator, static_cast<int32_t>(entries.size()) + 1, 1 << 30}) {
    toviPick(id);
    EXPECT_FALSE(saved()) << id;
    EXPECT_EQ(main->last, 7) << id;
    EXPECT_EQ(other->last, 7) << id;
  }
  EXPECT_TRUE(fake.hides.empty());
  EXPECT_EQ(fake.stops, 0);
}

TEST_F(MenuBridge, PickBeforeAnyMenuDoesNothing) {
  auto main = place(0, "toast", 1680, 864);
  main->last = 7;
  toviPick(1);
  EXPECT_FALSE(saved());
  EXPECT_EQ(main->last, 7);
}

// Every command, chosen from the menu of the main pet or of another pet, redraws every
// pet that is still on the roster and saves the roster.
TEST_F(MenuBridge, EveryCommandRedrawsAllPetsAndSaves) {
  for (int64_t slot : {0, 2}) {
    auto setUp = [&] {
      roster = {};
      place(0, "toast", 1680, 864);
      place(2, "mint", 400, 864);
      place(3, "mochi", 800, 864);
      for (auto& p : roster)
        if (p) p->last = 5;
      std::filesystem::remove(teamFile());
    };
    setUp();
    auto entries = open(slot);
    for (const auto& e : entries) {
      if (e.state < 0) continue;
      SCOPED_TRACE("slot " + std::to_string(slot) + " item " + std::to_string(e.id) + " " +
                   e.label);
      setUp();
      open(slot);
      toviPick(e.id);
      ASSERT_TRUE(saved());
      auto team = nlohmann::json::parse(*saved());
      ASSERT_TRUE(team.is_array());
      ASSERT_EQ(team.size(), 6u);
      for (size_t i = 0; i < roster.size(); ++i) {
        EXPECT_EQ(team[i].is_null(), roster[i] == nullptr) << i;
        if (roster[i]) {
          EXPECT_EQ(roster[i]->last, -3) << i;
        }
      }
    }
  }
}

TEST_F(MenuBridge, SavedFileHoldsTheCommandsEffect) {
  place(0, "toast", 1680, 864);
  choose(0, "睡个午觉");
  ASSERT_TRUE(saved());
  auto team = nlohmann::json::parse(*saved());
  EXPECT_EQ(team[0]["Sleep"], true);
  choose(0, "水手服");
  team = nlohmann::json::parse(*saved());
  EXPECT_EQ(team[0]["Suit"], 1);
  EXPECT_EQ(team[0]["Sleep"], false);  // the outfit's action woke it
}

// Removing a picture pet from the menu lets its cached picture go; the main pet's stays.
TEST_F(MenuBridge, ChosenCommandDropsCachedPicturesNoPetWears) {
  const std::string kept = "0123456789abcdef0123456789abcdef", gone = "fedcba9876543210fedcba9876543210";
  auto main = place(0, "toast", 1680, 864);
  main->ID = kept;
  main->pic = std::make_shared<Atlas>();
  auto other = place(2, "toast", 0, 864);
  other->ID = gone;
  other->Title = "小团子";
  other->pic = std::make_shared<Atlas>();
  const std::string stale = std::string(32, 'a');  // left by a pet removed long ago
  for (const auto& id : {kept, gone, stale}) putFile(fileOf(id), "x");
  putFile(dir / "photo.png", "x");

  open(0);
  toviPick(idOf("多宠物配置"));  // a header runs nothing and prunes nothing
  EXPECT_TRUE(std::filesystem::exists(fileOf(stale)));

  choose(0, "移除 3 · 小团子");
  EXPECT_EQ(roster[2], nullptr);
  EXPECT_FALSE(std::filesystem::exists(fileOf(gone)));
  EXPECT_FALSE(std::filesystem::exists(fileOf(stale)));
  EXPECT_TRUE(std::filesystem::exists(fileOf(kept)));
  EXPECT_TRUE(std::filesystem::exists(dir / "photo.png"));
}

TEST_F(MenuBridge, ToggleFlipsItsFlagAndTheNextMenuShowsIt) {
  struct Case {
    const char* label;
    bool Pet::*flag;
  } cases[] = {{"睡个午觉", &Pet::Sleep},
               {"沿屏幕巡游", &Pet::Walk},
               {"始终置顶", &Pet::Top},
               {"显示对白", &Pet::Voice}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    roster = {};
    auto p = place(0, "toast", 1680, 864);
    auto q = place(1, "mint", 0, 864);
    bool before = (*p).*c.flag;
    choose(0, c.label);
    EXPECT_EQ((*p).*c.flag, !before);
    EXPECT_EQ((*q).*c.flag, before);  // only the menu pet
    open(0);
    EXPECT_EQ(fake.entries[idOf(c.label) - 1].state, before ? 0 : 1);
    toviPick(idOf(c.label));
    EXPECT_EQ((*p).*c.flag, before);
  }
}

// The shell's path: a right click opens the menu, the user chooses inside the modal
// loop, and the handler finishes after the command has run.
TEST_F(MenuBridge, RightClickRunsTheChosenCommandInsideTheHandler) {
  place(0, "toast", 1680, 864);
  auto p = place(2, "mint", 0, 864);
  int64_t openFor = -2;
  fake.onMenu = [&](int32_t slot) {
    openFor = menuPet;
    toviPick(idOf("睡个午觉"));
    EXPECT_TRUE(p->Sleep);
    EXPECT_EQ(slot, 2);
  };
  time = 200;
  toviEvent(2, TOVI_RIGHT, 10, 10);
  EXPECT_EQ(openFor, 2);
  EXPECT_EQ(menuPet, -1);
  EXPECT_TRUE(p->Sleep);
  EXPECT_TRUE(saved());
  EXPECT_DOUBLE_EQ(p->wait, 204);
  EXPECT_EQ(fake.entries.front().label, "添加爬宠 · 2 / 6");
}

TEST_F(MenuBridge, DismissedMenuRunsAndSavesNothing) {
  auto p = place(0, "toast", 1680, 864);
  p->last = 7;
  toviEvent(0, TOVI_RIGHT, 10, 10);
  EXPECT_EQ(fake.menus, std::vector<int32_t>{0});
  EXPECT_FALSE(fake.entries.empty());
  EXPECT_FALSE(saved());
  EXPECT_EQ(p->last, 7);
}

// A command may take the menu pet off the roster while the handler that opened the menu
// still holds it; once the handler is done nothing keeps the pet.
TEST_F(MenuBridge, RemovingTheMenuPetFromItsOwnMenu) {
  place(0, "toast", 1680, 864);
  std::weak_ptr<Pet> gone = place(3, "mochi", 0, 864);
  fake.onMenu = [&](int32_t) { toviPick(idOf("移除这只爬宠")); };
  toviEvent(3, TOVI_RIGHT, 10, 10);
  EXPECT_EQ(roster[3], nullptr);
  EXPECT_EQ(fake.hides, std::vector<int32_t>{3});
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(saved());
}

// The menu keeps no pet alive: an item whose pet has gone acts on nothing.
TEST_F(MenuBridge, ItemOfAPetThatHasGoneDoesNothing) {
  auto main = place(0, "toast", 1680, 864);
  std::weak_ptr<Pet> gone = place(4, "mint", 0, 864);
  open(4);
  int32_t feed = idOf("投喂小饼干"), sleep = idOf("睡个午觉");
  roster[4] = nullptr;
  EXPECT_TRUE(gone.expired());
  toviPick(feed);
  toviPick(sleep);
  EXPECT_TRUE(main->text.empty());
  EXPECT_FALSE(main->Sleep);
}
