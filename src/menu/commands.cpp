/*
 * Carries out menu commands by changing pets and roster slots directly. Apart from quit, they
 * leave saving to toviPick, which also marks the pets for redrawing afterwards.
 */
#include "menu/commands.h"

#include <algorithm>
#include <string>

#include "cloud/cloud.h"
#include "main/catalogue.h"
#include "main/clock.h"
#include "main/placement.h"
#include "main/state.h"
#include "main/team.h"
#include "native/tovi.h"

void copyPet(const Pet& p) {
  auto fields = decodePet(encodePet(p));
  if (!fields) return;
  auto copy = std::make_shared<Pet>(std::move(*fields));
  copy->pic = p.pic;
  copy->clean();
  add(copy);
}

void locatePet(Pet& p) {
  p.say("我在这里！", 1, true);
  for (size_t j = 0; j < roster.size(); ++j)
    if (roster[j].get() == &p) toviRaise(static_cast<int32_t>(j));
}

void removeSlot(int64_t j) {
  if (j < 1 || j >= static_cast<int64_t>(roster.size()) || !roster[j]) return;
  // The right-click handler that opened the menu still holds the pet, if it was its own.
  roster[j] = nullptr;
  toviHide(static_cast<int32_t>(j));
}

void resizePet(Pet& p, int64_t n) {
  p.Size = n;
  // The outer max wins, so a pet larger than the area lands at 0. With width 1920, size 320 and X
  // 1800, X becomes 1600.
  p.X = std::max<int64_t>(0, std::min(p.X, screenW - n));
  p.Y = std::max<int64_t>(0, std::min(p.Y, screenH - n));
}

void toggleOrder(Pet& p, int64_t k) {
  auto at = std::find(p.Moves.rbegin(), p.Moves.rend(), k);
  if (at == p.Moves.rend()) {
    p.Moves.push_back(k);
    p.say(std::string(movePhrases[static_cast<size_t>(k)]), k, false);
    p.seq = 0;
    return;
  }
  if (p.Moves.size() == 1) {
    p.say("至少保留一个动作", 0, true);
    return;
  }
  // A reverse iterator's base() points one past its element, hence the next(). For {1, 3, 1} and k
  // = 1 this erases the last 1 and leaves {1, 3}.
  p.Moves.erase(std::next(at).base());
  p.seq = 0;
}

void toggleFocus(Pet& p) {
  if (p.focus != 0) {
    p.focus = 0;
    p.say("已结束专注", 0, true);
  } else {
    // The end time in seconds; toviTick resets it to 0 once reached.
    p.focus = now() + 1500;
    p.say("我会安静陪你 25 分钟", 0, true);
  }
}

void patrolAll(bool on) {
  double t = now();
  for (const auto& p : roster) {
    if (!p) continue;
    p->Walk = on;
    if (on)
      p->wait = t;
    else
      p->Edge = 0;
  }
}

void openMakePage() {
  ct(std::string(serviceOrigin) + "/#make", [](const char* url) { toviOpen(url); });
}

void quit() {
  save();
  toviStop();
}
