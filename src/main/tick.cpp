// One tick of the 38 ms timer: queued work, periodic duties, then every pet in turn.
#include <vector>

#include "main/catalogue.h"
#include "main/clock.h"
#include "main/state.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "native/tovi.h"
#include "render/frame.h"

namespace {

void remindToStand(double t) {
  if (headless || t < nextRemind) return;
  // Set before any pet is looked at, so a round without candidates also waits: a random01 of 0.5
  // gives 38.5 seconds.
  nextRemind = t + 28 + 21 * random01();
  std::vector<Pet*> candidates;
  for (const auto& p : roster)
    if (p && !p->down && !p->Sleep && p->focus == 0) candidates.push_back(p.get());
  if (candidates.empty()) return;
  Pet* p = candidates[randomBelow(static_cast<int64_t>(candidates.size()))];
  int64_t act = p->Moves[randomBelow(static_cast<int64_t>(p->Moves.size()))];
  p->say("起来走走，喝口水吧～", act, false);
}

double frameInterval(const Pet& p, double t) {
  // Later tests override earlier ones. With 38 ms ticks, 0.03 draws on every tick, 0.073 on every
  // second and 0.16 on every fifth.
  double interval = 0.16;
  if (p.Sleep) interval = 0.26;
  if (p.walking) interval = 0.073;
  if (p.down || (p.action != 0 && t - p.started < moveDurations[p.action])) interval = 0.03;
  return interval;
}

void present(int32_t slot, Pet& p, double t) {
  p.last = t;
  p.clamp();
  // Size 176 gives side 264, a 528-pixel frame and span 352; walking among three or more pets cuts
  // the frame to 396 and the span to 264. toviShow shrinks the frame to side.
  const int64_t side = p.Size * 3 / 2;
  int64_t size = std::min<int64_t>(2 * side, 840);
  if (p.walking && count() > 2) size = side * 3 / 2;
  const int64_t span = size * 2 / 3;
  frame(p, size, span, t);
  ct(p.text, [&](const char* text) {
    toviShow(slot, static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y),
             static_cast<int32_t>(p.Size), static_cast<int32_t>(side),
             static_cast<int32_t>(size), p.Top ? 1 : 0, frameBuffer, text, p.Y < 55 ? 1 : 0);
  });
}

}  // namespace

extern "C" void toviTick(void) {
  uiQueue().drain();
  const double t = now();

  if (t - lastSave > 30) {
    lastSave = t;
    save();
    screen();
  }
  remindToStand(t);

  // Just under the timer period, so regular ticks all step, while ticks that come in a quick burst
  // don't speed up the walk.
  const bool step = t - lastStep >= 0.035;
  if (step) lastStep = t;

  for (int32_t i = 0; i < 6; ++i) {
    // Hold a reference: a queued closure or a command may empty the slot meanwhile.
    PetRef p = roster[i];
    if (!p || i == menuPet) continue;
    if (p->focus > 0 && t >= p->focus) {
      p->focus = 0;
      p->say("专注结束，伸个懒腰吧！", 3, true);
    }
    if (t > p->until && !p->text.empty()) {
      p->text.clear();
      // Backdated so the interval test below passes and the emptied bubble goes on this tick.
      p->last = -2;
    }
    // Worked out afresh each tick, before frameInterval and present read it.
    p->walking = p->Walk && !p->down && !p->Sleep && p->focus == 0 && t >= p->wait;
    if (p->walking && step) p->move();
    if (t - p->last < frameInterval(*p, t)) continue;
    present(i, *p, t);
  }
}
