// Pointer input from a pet's window: drag, click, wheel, context menu and gaze.
#include <algorithm>

#include "main/catalogue.h"
#include "main/clock.h"
#include "main/state.h"
#include "main/team.h"
#include "menu/menu.h"
#include "native/tovi.h"

namespace {

void press(Pet& p, int32_t a, int32_t b) {
  p.down = true;
  p.moved = false;
  p.mx = a;
  p.my = b;
  p.x0 = p.X;
  p.y0 = p.Y;
  p.last = -2;
}

void drag(Pet& p, int32_t a, int32_t b) {
  if (!p.down) return;
  const int64_t dx = a - p.mx, dy = b - p.my;
  if (dx * dx + dy * dy > 16) p.moved = true;
  if (!p.moved) return;
  // Always from the press point, so dragging past the border and back stays under
  // the pointer.
  p.X = p.x0 + dx;
  p.Y = p.y0 + dy;
  p.Edge = 0;
  p.clamp();
  p.last = -2;
}

void release(Pet& p, double t) {
  if (p.down && !p.moved) {
    const int64_t m = p.Moves[static_cast<size_t>(p.seq) % p.Moves.size()];
    ++p.seq;
    p.say(std::string(movePhrases[m]), m, false);
  }
  p.down = false;
  p.wait = t + 8;
  save();
}

void wheel(Pet& p, int32_t delta) {
  if (delta == 0) return;
  p.Size += delta > 0 ? 12 : -12;
  p.clean();
  p.last = -2;
  save();
}

void openMenu(int32_t slot) {
  // Keep the pet alive: the chosen command may take it out of its slot.
  PetRef p = roster[slot];
  menuPet = slot;
  buildMenu(slot);
  toviMenu(slot);
  menuPet = -1;
  if (roster[slot] == p) p->wait = now() + 4;
}

void gaze(Pet& p, int32_t a) {
  const double g = static_cast<double>(a - p.X - p.Size / 2) / 300;
  p.gaze = std::clamp(g, -0.35, 0.35);
}

}  // namespace

extern "C" void toviEvent(int32_t slot, int32_t kind, int32_t a, int32_t b) {
  if (slot < 0 || slot > 5 || !roster[slot]) return;
  PetRef p = roster[slot];
  const double t = now();
  switch (kind) {
    case TOVI_PRESS: press(*p, a, b); break;
    case TOVI_DRAG: drag(*p, a, b); break;
    case TOVI_RELEASE: release(*p, t); break;
    case TOVI_WHEEL: wheel(*p, a); break;
    case TOVI_RIGHT: openMenu(slot); break;
    case TOVI_CAPTURE_LOST: p->down = false; break;
    case TOVI_GAZE: gaze(*p, a); break;
    default: break;
  }
}
