// What the context menu shows: labels, nesting, check marks and ids.
#include <tuple>

#include "main/catalogue.h"
#include "menu_fixture.h"
#include "render/atlas.h"

namespace {

// Checks the context menu as a flat list of entries, where sub tells a top-level item from a
// submenu item and state tells a header, a separator or a tick. Each test puts pets in slots,
// opens the menu of one slot and compares the entries that come back, either whole through
// expectRows or one header's items through submenu. The lookups has and idOf read the menu built
// last, so they have to follow the open call they are about. Changing a pet's fields also has to
// come before open, because the entries describe the pet at that moment.
struct Row {
  std::string label;
  int32_t sub, state;
};

// Both are negative, so state >= 0 picks out the items that can be chosen: 0 without a tick, 1
// with one.
constexpr int32_t H = -1, S = -2;  // header, separator

// The items must be exactly these, with ids 1, 2, 3, ... in order.
void expectRows(const std::vector<EntryCall>& got, const std::vector<Row>& want) {
  // Stops this function when the counts differ, since the loop below indexes got by the positions
  // of want.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("item " + std::to_string(k + 1) + " " + want[k].label);
    EXPECT_EQ(got[k].label, want[k].label);
    EXPECT_EQ(got[k].sub, want[k].sub);
    EXPECT_EQ(got[k].state, want[k].state);
    // Ids count headers and separators too, so the item at index k has id k + 1 whatever its kind.
    EXPECT_EQ(got[k].id, static_cast<int32_t>(k + 1));
  }
}

std::vector<std::string> labelsOf(const std::vector<EntryCall>& entries) {
  std::vector<std::string> labels;
  for (const auto& e : entries) labels.push_back(e.label);
  return labels;
}

// The items from the header with this label up to the next top-level item.
std::vector<EntryCall> submenu(const std::vector<EntryCall>& entries, const std::string& header) {
  std::vector<EntryCall> items;
  bool inside = false;
  for (const auto& e : entries) {
    if (e.sub == 0) {
      // The state test keeps an ordinary top-level item with the same label from being taken for a
      // header.
      inside = e.label == header && e.state == -1;
      continue;
    }
    if (inside) items.push_back(e);
  }
  return items;
}

}  // namespace

using MenuLayout = MenuTest;

TEST_F(MenuLayout, MainPetAloneShowsEveryItemInOrder) {
  place(0, "toast", 1680, 864);
  // Compared by position because labels repeat: "吐司 · 柯基" stands unticked among the pets to add
  // and ticked among the species to switch to, and "招牌姿势" is both a move to perform and one to put
  // in the order.
  expectRows(open(0), {
                          {"添加爬宠 · 1 / 6", 0, H},
                          {"吐司 · 柯基", 1, 0},
                          {"糯米 · 垂耳兔", 1, 0},
                          {"薄荷 · 小狸猫", 1, 0},
                          {"复制当前伙伴", 1, 0},
                          {"多宠物配置", 0, H},
                          {"全部集合", 1, 0},
                          {"全部巡游", 1, 0},
                          {"暂停巡游", 1, 0},
                          {"定位 1 · 吐司（主宠）", 1, 1},
                          {"", 0, S},
                          {"切换桌宠 · 吐司", 0, H},
                          {"吐司 · 柯基", 1, 1},
                          {"糯米 · 垂耳兔", 1, 0},
                          {"薄荷 · 小狸猫", 1, 0},
                          {"换服装 · 原造型", 0, H},
                          {"原造型", 1, 1},
                          {"水手服", 1, 0},
                          {"小雨衣", 1, 0},
                          {"燕尾服", 1, 0},
                          {"草莓装", 1, 0},
                          {"魔法师", 1, 0},
                          {"宇航员", 1, 0},
                          {"小蜜蜂", 1, 0},
                          {"针织衫", 1, 0},
                          {"调整大小 · 176 px", 0, H},
                          {"96 px", 1, 0},
                          {"112 px", 1, 0},
                          {"144 px", 1, 0},
                          {"176 px", 1, 1},
                          {"216 px", 1, 0},
                          {"264 px", 1, 0},
                          {"320 px", 1, 0},
                          {"表演动作", 0, H},
                          {"跳跃", 1, 0},
                          {"压扁回弹", 1, 0},
                          {"摇一摇", 1, 0},
                          {"翻跟头", 1, 0},
                          {"招牌姿势", 1, 0},
                          {"扭扭舞", 1, 0},
                          {"鞠躬", 1, 0},
                          {"空中转身", 1, 0},
                          {"互动顺序", 0, H},
                          {"1 · 跳跃", 1, 1},
                          {"2 · 压扁回弹", 1, 1},
                          {"3 · 摇一摇", 1, 1},
                          {"4 · 翻跟头", 1, 1},
                          {"招牌姿势", 1, 0},
                          {"扭扭舞", 1, 0},
                          {"鞠躬", 1, 0},
                          {"空中转身", 1, 0},
                          {"恢复默认动作", 1, 0},
                          {"投喂小饼干", 0, 0},
                          {"睡个午觉", 0, 0},
                          {"沿屏幕巡游", 0, 1},
                          {"始终置顶", 0, 1},
                          {"显示对白", 0, 1},
                          {"专注 25 分钟", 0, 0},
                          {"", 0, S},
                          {"连接网页账号", 0, 0},
                          {"照片定制和宠物社区…", 0, 0},
                          {"检查更新 · 轻量版 1.0", 0, 0},
                          {"退出绒绒湾", 0, 0},
                      });
  // One action slot per item; headers and separators hold none.
  ASSERT_EQ(menuActions.size(), fake.entries.size());
  // With matching sizes, index k means the same item in both lists. The message prints k + 1,
  // which is the item's id.
  for (size_t k = 0; k < fake.entries.size(); ++k)
    EXPECT_EQ(static_cast<bool>(menuActions[k]), fake.entries[k].state >= 0) << k + 1;
}

// Slots 0, 2 and 4 are filled with gaps between them, so the labels must show slot + 1 (1, 3 and
// 5) and not a running count, while the first header counts three pets.
TEST_F(MenuLayout, AnotherSlotOffersRemovalAndReflectsItsPet) {
  place(0, "toast", 1680, 864);
  place(2, "mint", 400, 864);
  auto p = place(4, "mochi", 0, 864, 200);
  // Outfits are numbered from 0 with "原造型" first, so 7 is the eighth, "小蜜蜂".
  p->Suit = 7;
  // Moves are numbered from 1 and listed in playing order: 3 is "摇一摇" and plays first, 1 is "跳跃"
  // and plays second. The submenu keeps its own fixed order and only puts the playing position
  // before the label.
  p->Moves = {3, 1};
  p->Sleep = true;
  p->Walk = p->Top = p->Voice = false;
  // A focus end later than the current time makes the menu offer to end the session and not to
  // start one.
  p->focus = time + 60;
  auto entries = open(4);

  EXPECT_EQ(entries.front().label, "添加爬宠 · 3 / 6");
  // Locate and remove items in slot order, the menu pet's one ticked, none to remove
  // the main pet.
  auto team = submenu(entries, "多宠物配置");
  std::vector<std::tuple<std::string, int32_t>> teamItems;
  for (const auto& e : team) teamItems.emplace_back(e.label, e.state);
  EXPECT_EQ(teamItems, (std::vector<std::tuple<std::string, int32_t>>{
                           {"全部集合", 0},
                           {"全部巡游", 0},
                           {"暂停巡游", 0},
                           {"定位 1 · 吐司（主宠）", 0},
                           {"定位 3 · 薄荷", 0},
                           {"移除 3 · 薄荷", 0},
                           {"定位 5 · 糯米", 1},
                           {"移除 5 · 糯米", 0},
                       }));

  // "移除这只爬宠" stands right after the team submenu, before the first separator.
  auto labels = labelsOf(entries);
  // labels runs parallel to entries, so the distance from its start is also the index of the
  // entry.
  auto remove = std::find(labels.begin(), labels.end(), "移除这只爬宠");
  ASSERT_NE(remove, labels.end());
  EXPECT_EQ(entries[remove - labels.begin()].sub, 0);
  EXPECT_EQ(entries[remove - labels.begin() + 1].state, S);
  EXPECT_EQ(*(remove - 1), "移除 5 · 糯米");

  EXPECT_TRUE(has("切换桌宠 · 糯米"));
  auto species = submenu(entries, "切换桌宠 · 糯米");
  // The pet is a mochi, the second of the three species, so only index 1 may be ticked.
  ASSERT_EQ(species.size(), 3u);
  EXPECT_EQ(species[1].state, 1);
  EXPECT_EQ(species[0].state + species[2].state, 0);

  auto suits = submenu(entries, "换服装 · 小蜜蜂");
  ASSERT_EQ(suits.size(), 9u);
  for (size_t k = 0; k < suits.size(); ++k) EXPECT_EQ(suits[k].state, k == 7 ? 1 : 0) << k;

  // A size outside the offered ones shows in the header and ticks nothing.
  auto sizes = submenu(entries, "调整大小 · 200 px");
  // A wrong header text would give an empty list, and the loop below would then pass without
  // checking anything.
  ASSERT_EQ(sizes.size(), 7u);
  for (const auto& e : sizes) EXPECT_EQ(e.state, 0) << e.label;

  std::vector<std::tuple<std::string, int32_t>> order;
  for (const auto& e : submenu(entries, "互动顺序")) order.emplace_back(e.label, e.state);
  EXPECT_EQ(order, (std::vector<std::tuple<std::string, int32_t>>{
                       {"2 · 跳跃", 1},
                       {"压扁回弹", 0},
                       {"1 · 摇一摇", 1},
                       {"翻跟头", 0},
                       {"招牌姿势", 0},
                       {"扭扭舞", 0},
                       {"鞠躬", 0},
                       {"空中转身", 0},
                       {"恢复默认动作", 0},
                   }));

  // These states are the opposite of those in the test of the main pet alone, so a menu that
  // ignored the pet's fields would fail here.
  struct Toggle {
    const char* label;
    int32_t state;
  } toggles[] = {{"睡个午觉", 1}, {"沿屏幕巡游", 0}, {"始终置顶", 0}, {"显示对白", 0}};
  for (const auto& t : toggles) {
    int32_t id = idOf(t.label);
    // The id is used as an index below, and an id of 0 would read before the first entry.
    ASSERT_GT(id, 0);
    EXPECT_EQ(entries[id - 1].state, t.state) << t.label;
    EXPECT_EQ(entries[id - 1].sub, 0) << t.label;
  }
  EXPECT_TRUE(has("结束专注"));
  EXPECT_FALSE(has("专注 25 分钟"));
}

TEST_F(MenuLayout, MainPetCannotBeRemoved) {
  place(0, "toast", 1680, 864);
  place(1, "mochi", 0, 864);
  auto entries = open(0);
  EXPECT_FALSE(has("移除这只爬宠"));
  EXPECT_FALSE(has("移除 1 · 吐司（主宠）"));
  EXPECT_TRUE(has("移除 2 · 糯米"));
  // rfind with position 0 looks only at the start of the label, so this catches a removal item for
  // slot 0 whatever name follows the number.
  for (const auto& e : entries) EXPECT_NE(e.label.rfind("移除 1", 0), 0u) << e.label;
}

TEST_F(MenuLayout, PicturePetHasNoOutfitsAndNoTickedSpecies) {
  auto p = place(0, "toast", 1680, 864);
  // The ID matches none of the three species, which is why all of them are offered and none is
  // ticked, and why the title stands in the headers.
  p->ID = "0123456789abcdef0123456789ABCDEF";
  p->Title = "小团子";
  p->pic = std::make_shared<Atlas>();
  auto entries = open(0);
  EXPECT_TRUE(has("切换桌宠 · 小团子"));
  const auto species = submenu(entries, "切换桌宠 · 小团子");
  ASSERT_EQ(labelsOf(species), (std::vector<std::string>{"吐司 · 柯基", "糯米 · 垂耳兔", "薄荷 · 小狸猫"}));
  for (const auto& e : species) EXPECT_EQ(e.state, 0) << e.label;
  for (const auto& e : entries) EXPECT_NE(e.label.rfind("换服装", 0), 0u) << e.label;
  EXPECT_TRUE(has("定位 1 · 小团子（主宠）"));
}

TEST_F(MenuLayout, FullRosterStillOffersAdding) {
  // The three species repeat over the six slots, so a species already present can be there twice.
  for (size_t i = 0; i < 6; ++i) place(i, std::string(petIds[i % 3]), 100 * i, 864);
  auto entries = open(3);
  EXPECT_EQ(entries.front().label, "添加爬宠 · 6 / 6");
  // Three species and the copy item remain even with no slot left.
  EXPECT_EQ(submenu(entries, "添加爬宠 · 6 / 6").size(), 4u);
}

TEST_F(MenuLayout, EachBuildStartsAgainAtIdOne) {
  place(0, "toast", 1680, 864);
  place(1, "mint", 0, 864);
  // Only the size is kept, to compare with the second build from the same two pets.
  size_t first = open(0).size();
  auto again = open(1);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front().id, 1);
  EXPECT_EQ(again.back().id, static_cast<int32_t>(again.size()));
  // Actions left over from the first build would make this list longer than the menu and shift
  // every id to a wrong action.
  EXPECT_EQ(menuActions.size(), again.size());
  EXPECT_EQ(again.size(), first + 1);  // "移除这只爬宠"
}
