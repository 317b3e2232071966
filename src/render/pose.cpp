#include "render/pose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "main/catalogue.h"
#include "main/pet.h"
#include "render/frame.h"
#include "render/rig.h"
#include "render/tuning.h"

namespace {

constexpr double pi = std::numbers::pi;

// An action's time, progress and the whole-body changes of its row in the pose table.
void applyAction(Pose& p) {
  const double S = p.S, L = p.L, k = p.k;
  switch (p.action) {
    case 1:  // jump
      p.lift += 0.215 * S;
      p.cell = 3;
      break;
    case 2:  // squash and rebound
      p.width = 1 + 0.12 * S * std::sin(6 * k);
      p.height = 1 - 0.38 * S * std::sin(6 * k);
      p.lift += 0.32 * (p.height - 1);
      break;
    case 3:  // shake
      p.roll = 0.22 * S * std::sin(24 * k);
      p.shift = 0.05 * p.roll;
      break;
    case 4:  // somersault
      p.lift += 0.09 * S;
      p.roll = 2 * pi * k;
      break;
    case 5:  // signature pose
      p.lift += 0.04 * S;
      p.roll = 0.055 * S * L;
      p.width = 1 + 0.06 * S;
      p.height = 1 + 0.06 * S;
      p.cell = 1;
      break;
    case 6:  // wiggle dance
      p.lift += 0.08 * S * std::abs(L);
      p.shift = 0.08 * S * L;
      p.roll = 0.28 * S * L;
      p.cell = L > 0 ? 1 : 0;
      break;
    case 7:  // bow
      p.lift -= 0.08 * S;
      p.roll = -0.13 * S;
      p.height = 1 - 0.22 * S;
      break;
    case 8:  // mid-air turn
      p.lift += 0.18 * S;
      p.spin = 2 * pi * k;
      p.cell = 3;
      break;
    default:
      break;
  }
}

}  // namespace

double wave(int64_t a, double k) { return a == 0 ? 0 : std::sin(pi * k); }

Pose pose(const Pet& pet, int64_t size, int64_t span, double t) {
  Pose p;
  p.walk = pet.walking ? std::sin(9 * t) : 0;

  // An action that has not begun, has run out, is unknown, or meets a napping pet is
  // drawn as idle.
  int64_t a = pet.action;
  double k = 0;
  const bool known = a >= 1 && a < static_cast<int64_t>(moveDurations.size());
  if (known) k = (t - pet.started) / moveDurations[static_cast<size_t>(a)];
  if (!known || k < 0 || k > 1 || pet.Sleep) {
    a = 0;
    k = 0;
  }
  p.action = a;
  p.k = k;
  p.S = wave(a, k);
  p.L = std::sin(4 * pi * k);
  p.lift = 0.024 * std::abs(p.walk);
  applyAction(p);

  if (pet.Sleep) {
    p.cell = 2;
    p.lift = -0.052;
    p.height = 0.86 + 0.023 * std::sin(2 * t);
  }

  // On the top edge the pet hangs upside down, on the sides its head points at the
  // border; a held pet is drawn upright.
  p.edge = pet.Walk && !pet.down ? static_cast<double>(pet.Edge) * pi / 2 : 0;
  const double e = p.edge, s = static_cast<double>(span);
  const int64_t half = size / 2;
  p.cx = half + static_cast<int64_t>(std::trunc(s * (std::sin(e) * p.lift + std::cos(e) * p.shift)));
  p.cy = half + static_cast<int64_t>(std::trunc(s * (std::sin(e) * p.shift - std::cos(e) * p.lift)));
  return p;
}

namespace {

struct Idle {
  const tuning& look;
  double S, walk, t;
  double blink;
};

Matrix animate(const node& n, const Idle& in) {
  const double S = in.S, t = in.t;
  switch (n.K) {
    case 1:  // head: tilt, nod, a slight turn
      return n.M.rot(in.look.Tilt + 0.042 * std::sin(1.76 * t) + 0.13 * S).mul(ry(0.045 * std::sin(t)));
    case 2:
    case 3:  // eyes
      return n.M.mul(scale(1, in.blink, 1));
    case 4:
    case 5: {  // ears, turned outward on their own side
      const double h = n.K == 4 ? 1 : -1;
      return n.M.rot(h * (in.look.Ear * std::sin(3.1 * t) + 0.45 + 0.18 * S));
    }
    case 6:
      return n.M.rot(-0.42 - S);
    case 7:  // the raised arm waves
      return n.M.rot(in.look.Waving * std::sin(3.1 * t) + 2.04 + 0.68 * S);
    case 8:
    case 9: {  // feet lift in turn while walking
      const double h = n.K == 8 ? 1 : -1;
      Matrix m = n.M;
      m[7] += static_cast<float>(0.216 * std::max(0.0, h * in.walk));
      return m;
    }
    default:
      return n.M;
  }
}

}  // namespace

int64_t poseModel(const Pet& pet, const Pose& p, double t) {
  int64_t species = index(pet.ID);
  int64_t outfit = pet.Suit;
  if (species == -1) species = outfit = 0;  // a custom pet without its picture
  if (outfit < 0 || outfit > 8) outfit = 0;
  const auto m = static_cast<size_t>(species * 9 + outfit);
  if (m >= rig.Models.size()) return -1;
  const auto row = static_cast<size_t>(species);
  const tuning& base = baseTunings[row];
  const tuning& look = row < tunings.size() ? tunings[row] : base;

  const Idle idle{look, p.S, p.walk, t,
                  pet.Sleep ? 0.055 : std::min(1.0, 0.08 + 10 * std::abs(std::fmod(t, 3.7) - 0.15))};
  const double b = species == 1 || outfit == 5 || outfit == 7 || outfit == 8 ? 0.817 : 0.907;

  const std::vector<node>& nodes = rig.Models[m];
  const size_t count = std::min(nodes.size(), static_cast<size_t>(maxPosedNodes));
  int64_t entries = 0;
  for (size_t j = 0; j < count; ++j) {
    const node& n = nodes[j];
    Matrix local;
    if (n.K == 0) {
      // The whole body: turned for the edge and the roll, stretched, turned toward the
      // gaze; then placed at (0, y, 0) turned with it, which is the breathing.
      const Matrix r = rz(-p.edge - p.roll);
      local = r.mul(scale(b * p.width, b * p.height, b)).mul(ry(p.spin - 0.16 + pet.gaze));
      const float y = static_cast<float>(0.023 * std::sin(2.8 * t) - 0.064 - (species == 1 ? 0.15 : 0));
      local[3] = r[1] * y;
      local[7] = r[5] * y;
      local[11] = 0;
    } else {
      local = animate(n, idle);
    }
    const bool child = n.P >= 0 && n.P < static_cast<int64_t>(j);
    worldMatrices[j] = child ? worldMatrices[n.P].mul(local) : local;

    if (n.G < 0 || entries == maxDrawEntries) continue;
    const int64_t colour = n.C == base.Coat ? look.Coat : n.C == base.Accent ? look.Accent : n.C;
    float* e = &drawList[entries++ * drawEntryFloats];
    e[0] = static_cast<float>(n.G);
    e[1] = static_cast<float>(colour);
    e[2] = n.D ? 1.0f : 0.0f;
    for (size_t i = 0; i < 12; ++i) e[3 + i] = worldMatrices[j].m[i];
  }
  return entries;
}
