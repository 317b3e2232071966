#include "main/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "main/clock.h"
#include "main/state.h"

void add(PetRef p) {
  auto slot = std::find(roster.begin(), roster.end(), nullptr);
  if (slot == roster.end()) {
    roster[0]->say("最多同时显示 6 只哦", 0, true);
    return;
  }
  // 24 columns along the bottom and top rows; a spot scores its distance to the nearest
  // pet, capped so that all free-enough spots tie, with a bonus for the bottom row.
  double best = -1;
  for (int64_t c = 0; c <= 23; ++c) {
    int64_t x = c * (screenW - p->Size) / 23;
    for (int64_t y : {screenH - p->Size, int64_t{0}}) {
      auto d = static_cast<double>(screenW);
      for (const auto& o : roster)
        if (o) d = std::min(d, std::hypot(static_cast<double>(x - o->X), static_cast<double>(y - o->Y)));
      d = std::min(d, static_cast<double>(p->Size + 45));
      if (y > 0) d += 35;
      if (d > best) {
        best = d;
        p->X = x;
        p->Y = y;
      }
    }
  }
  p->Edge = p->Y == 0 ? 2 : 0;
  p->wait = now() + 5;
  p->last = -5;
  *slot = std::move(p);
}

void gather() {
  int64_t x = screenW - 22, y = screenH, row = 0;
  for (const auto& p : roster) {
    if (!p) continue;
    if (x < p->Size) {
      x = screenW - 22;
      y = y - row - 14;
      row = 0;
    }
    p->X = x - p->Size;
    p->Y = y - p->Size;
    p->Edge = 0;
    p->clamp();
    p->wait = now() + 8;
    p->last = -2;
    x = x - p->Size - 14;
    row = std::max(row, p->Size);
  }
}

void Pet::move() {
  const int64_t right = screenW - Size, bottom = screenH - Size;
  static constexpr struct {
    bool right, bottom;
  } corners[4] = {{true, true}, {true, false}, {false, false}, {false, true}};
  const int64_t tx = corners[Edge].right ? right : 0;
  const int64_t ty = corners[Edge].bottom ? bottom : 0;

  int64_t dx = std::clamp<int64_t>(tx - X, -2, 2);
  int64_t dy = std::clamp<int64_t>(ty - Y, -2, 2);
  // One axis at a time: first onto the leg's line, then along it.
  if (Edge % 2 == 0) {
    if (dy != 0) dx = 0;
  } else if (dx != 0) {
    dy = 0;
  }

  // Yield to a patrolling pet close ahead.
  for (const auto& o : roster) {
    if (!o || o.get() == this || !o->walking) continue;
    const int64_t half = (o->Size - Size) / 2;
    const int64_t ox = o->X + half - X, oy = o->Y + half - Y;
    if (dx * ox + dy * oy > 0 &&
        std::hypot(static_cast<double>(ox), static_cast<double>(oy)) <
            0.42 * static_cast<double>(o->Size + Size))
      return;
  }

  X += dx;
  Y += dy;
  if (X == tx && Y == ty) Edge = (Edge + 1) % 4;
}
