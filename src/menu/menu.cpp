/*
 * Describes one pet's context menu as a flat run of addEntry calls. buildMenu empties the action
 * list, then calls the item functions in display order. That order matters: an inSub item lands
 * under the last header, so a header must precede its items. Labels and check marks are fixed
 * while building, but actions run later, so they hold weak pet references or copied values.
 */
#include "menu/menu.h"

#include <algorithm>
#include <array>
#include <string>

#include "cloud/account.h"
#include "cloud/art.h"
#include "cloud/cloud.h"
#include "cloud/pairing.h"
#include "cloud/state.h"
#include "cloud/update.h"
#include "main/catalogue.h"
#include "main/placement.h"
#include "menu/bridge.h"
#include "menu/commands.h"

namespace {

constexpr int32_t top = 0, inSub = 1;
constexpr std::array<int64_t, 7> menuSizes = {96, 112, 144, 176, 216, 264, 320};

int32_t checked(bool on) { return on ? 1 : 0; }

// The account's finished and adopted works, each added as a picture pet.
void workItems() {
  // Each action keeps its own copy of the job, so it doesn't depend on cloudJobs staying unchanged
  // until the pick.
  for (const Job& job : cloudJobs) addEntry("＋ " + job.Name, inSub, 0, [job] { extra(job); });
}

// Signing in and out.
void accountItems(const PetRef& p) {
  // A session token takes precedence over a running pairing, so only one of the three groups
  // appears.
  if (!sessionToken.empty()) {
    addEntry("刷新定制和领养作品", top, 0, [] { refresh(true); });
    addEntry("退出账号", top, 0, [] { logout(true); });
  } else if (pairingActive) {
    addEntry("取消网页授权", top, 0, [] { cancelPairing(); });
  } else {
    // pair takes the shared reference itself, while onPet would pass only a Pet&, so the weak
    // pointer is locked here.
    addEntry("连接网页账号", top, 0, [weak = std::weak_ptr<Pet>(p)] {
      if (PetRef q = weak.lock()) pair(q);
    });
  }
}

// Adding and copying pets.
void addItems(const PetRef& p) {
  addEntry("添加爬宠 · " + std::to_string(count()) + " / 6", top, headerState, {});
  // The pet is created only when its item is chosen; building the menu just copies the id.
  for (size_t k = 0; k < petIds.size(); ++k)
    addEntry(std::string(petTitles[k]), inSub, 0,
             [id = std::string(petIds[k])] { add(newPet(id)); });
  addEntry("复制当前伙伴", inSub, 0, onPet(p, [](Pet& q) { copyPet(q); }));
  // Adds no header of its own, so the works join the submenu opened above.
  workItems();
}

// Commands over all pets, and locating or removing each one.
void teamItems(int64_t slot) {
  addEntry("多宠物配置", top, headerState, {});
  addEntry("全部集合", inSub, 0, [] { gather(); });
  addEntry("全部巡游", inSub, 0, [] { patrolAll(true); });
  addEntry("暂停巡游", inSub, 0, [] { patrolAll(false); });
  for (int64_t j = 0; j < static_cast<int64_t>(roster.size()); ++j) {
    const PetRef& q = roster[j];
    if (!q) continue;
    // Slots count from 0 but are shown from 1: slot 2 reads "3 · " and its title.
    std::string name = std::to_string(j + 1) + " · " + q->Title + (j == 0 ? "（主宠）" : "");
    addEntry("定位 " + name, inSub, checked(j == slot),
             onPet(q, [](Pet& o) { locatePet(o); }));
    // Holds the slot number, not the pet; removeSlot checks the slot again when it runs.
    if (j > 0) addEntry("移除 " + name, inSub, 0, [j] { removeSlot(j); });
  }
}

// Species and outfit of the menu pet.
void lookItems(const PetRef& p, int64_t slot) {
  addEntry("切换桌宠 · " + p->Title, top, headerState, {});
  for (size_t k = 0; k < petIds.size(); ++k) {
    std::string id(petIds[k]);
    addEntry(std::string(petTitles[k]), inSub, checked(p->ID == id), onPet(p, [id, slot](Pet& q) {
               q.change(id, nullptr);
               // Only a change to the pet in slot 0 is passed on to selectCloud.
               if (slot == 0) selectCloud(id);
             }));
  }
  if (index(p->ID) == -1) return;  // a picture pet has no outfits
  addEntry("换服装 · " + std::string(suitNames[static_cast<size_t>(p->Suit)]), top, headerState,
           {});
  for (int64_t k = 0; k < static_cast<int64_t>(suitNames.size()); ++k)
    addEntry(std::string(suitNames[static_cast<size_t>(k)]), inSub, checked(p->Suit == k),
             onPet(p, [k](Pet& q) {
               q.Suit = k;
               q.say("新造型怎么样？", 5, false);
             }));
}

void sizeItems(const PetRef& p) {
  // A size outside menuSizes, such as 200, still shows here but leaves every item unchecked.
  addEntry("调整大小 · " + std::to_string(p->Size) + " px", top, headerState, {});
  for (int64_t n : menuSizes)
    addEntry(std::to_string(n) + " px", inSub, checked(p->Size == n),
             onPet(p, [n](Pet& q) { resizePet(q, n); }));
}

// Playing an action now, and the order in which clicks play them.
void actionItems(const PetRef& p) {
  addEntry("表演动作", top, headerState, {});
  // Starts at 1 because action 0 means none is playing.
  for (int64_t k = 1; k < static_cast<int64_t>(moveNames.size()); ++k)
    addEntry(std::string(moveNames[static_cast<size_t>(k)]), inSub, 0, onPet(p, [k](Pet& q) {
               q.say(std::string(movePhrases[static_cast<size_t>(k)]), k, false);
             }));

  addEntry("互动顺序", top, headerState, {});
  for (int64_t k = 1; k < static_cast<int64_t>(moveNames.size()); ++k) {
    std::string label(moveNames[static_cast<size_t>(k)]);
    // Finds the first place: with Moves {3, 1}, action 1 is labelled 2. toggleOrder removes the
    // last occurrence, so a repeated action stays checked after one removal.
    auto at = std::find(p->Moves.begin(), p->Moves.end(), k);
    bool used = at != p->Moves.end();
    if (used) label = std::to_string(at - p->Moves.begin() + 1) + " · " + label;
    addEntry(label, inSub, checked(used), onPet(p, [k](Pet& q) { toggleOrder(q, k); }));
  }
  addEntry("恢复默认动作", inSub, 0, onPet(p, [](Pet& q) {
             q.Moves = q.Defaults;
             q.seq = 0;
           }));
}

void behaviourItems(const PetRef& p) {
  addEntry("投喂小饼干", top, 0, onPet(p, [](Pet& q) { q.say("嘎嘣脆！再来一块？", 1, false); }));
  toggle("睡个午觉", p, &Pet::Sleep);
  toggle("沿屏幕巡游", p, &Pet::Walk);
  toggle("始终置顶", p, &Pet::Top);
  toggle("显示对白", p, &Pet::Voice);
  // The label reflects the timer at build time; toggleFocus looks at it again when chosen.
  addEntry(p->focus > 0 ? "结束专注" : "专注 25 分钟", top, 0,
           onPet(p, [](Pet& q) { toggleFocus(q); }));
}

}  // namespace

void buildMenu(int64_t slot) {
  // Cleared before the slot check, so after an invalid slot the list is empty and toviPick rejects
  // every id.
  menuActions.clear();
  if (slot < 0 || slot >= static_cast<int64_t>(roster.size()) || !roster[slot]) return;
  // Refers to the roster slot itself, so nothing called while building may empty or replace it.
  const PetRef& p = roster[slot];

  addItems(p);
  teamItems(slot);
  if (slot != 0) addEntry("移除这只爬宠", top, 0, [slot] { removeSlot(slot); });
  // Separators take a place in the list too, which keeps the ids of later items in step.
  addEntry("", top, separatorState, {});
  lookItems(p, slot);
  sizeItems(p);
  actionItems(p);
  behaviourItems(p);
  addEntry("", top, separatorState, {});
  accountItems(p);
  addEntry("照片定制和宠物社区…", top, 0, [] { openMakePage(); });
  addEntry("检查更新 · 轻量版 1.0", top, 0, [] { update(true); });
  addEntry("退出绒绒湾", top, 0, [] { quit(); });
}
