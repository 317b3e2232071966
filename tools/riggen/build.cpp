#include "build.h"

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "joints.h"
#include "main/catalogue.h"
#include "meshes.h"
#include "render/tuning.h"

namespace {

constexpr double degree = std::numbers::pi / 180;

Matrix rx(double a) {
  const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
  return {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}};
}

// Place, then tilt about the view axis, turn about the vertical, pitch about x, size.
Matrix partMatrix(const PartSpec& p, bool mirrored) {
  const double side = mirrored ? -1 : 1;
  Matrix m = rz(side * p.tilt * degree)
                 .mul(ry(side * p.turn * degree))
                 .mul(rx(p.pitch * degree))
                 .mul(scale(p.size[0], p.size[1], p.size[2]));
  m[3] = static_cast<float>(side * p.at[0]);
  m[7] = static_cast<float>(p.at[1]);
  m[11] = static_cast<float>(p.at[2]);
  return m;
}

std::string twinName(const std::string& name) { return name + "'"; }

// The joint on the other side, or the name itself when it is not a paired joint.
std::string otherSide(const std::string& name) {
  for (const Joint& j : joints)
    if (j.name == name && (name.back() == 'L' || name.back() == 'R'))
      return name.substr(0, name.size() - 1) + (name.back() == 'L' ? "R" : "L");
  return name;
}

std::string where(const PartSpec& p) { return "line " + std::to_string(p.line) + ": "; }

struct ModelBuilder {
  int64_t species, outfit;
  const std::map<std::string, int64_t>& offsets;

  struct Item {
    std::string name;
    int64_t parent;  // item index
    node n;
    std::vector<size_t> children;
    bool glass = false;  // this subtree holds glass
  };
  std::vector<Item> items;
  std::map<std::string, size_t> byName;
  std::string error;

  bool fail(const std::string& what) {
    error = what;
    return false;
  }

  std::string label() const {
    return std::string(petIds[species]) + " outfit " + std::to_string(outfit) + ": ";
  }

  void addJoints() {
    for (size_t k = 0; k < joints.size(); ++k) {
      node n{-1, static_cast<int64_t>(k), -1, 0, false, jointMatrix(k)};
      const int64_t parent = joints[k].parent;
      add(std::string(joints[k].name), parent, n);
    }
  }

  void add(const std::string& name, int64_t parent, const node& n) {
    byName[name] = items.size();
    items.push_back({name, parent, n, {}, n.D});
    if (parent >= 0) items[parent].children.push_back(items.size() - 1);
  }

  bool addPart(const PartSpec& p, const std::string& name, const std::string& parentName, bool mirrored) {
    if (byName.contains(name)) return fail(label() + where(p) + "there is already a part named \"" + name + "\"");
    auto parent = byName.find(parentName);
    if (parent == byName.end())
      return fail(label() + where(p) + "\"" + parentName + "\" is neither a joint nor a part above");
    node n{static_cast<int64_t>(parent->second), -1, -1, 0, p.glass, partMatrix(p, mirrored)};
    if (p.shape != "group") {
      auto shape = offsets.find(p.shape);
      if (shape == offsets.end()) return fail(label() + where(p) + "there is no shape \"" + p.shape + "\"");
      n.G = shape->second;
      const tuning& own = baseTunings[species];
      n.C = p.paint == Paint::Coat ? own.Coat : p.paint == Paint::Accent ? own.Accent : p.colour;
      // A literal colour equal to the coat or accent would be retinted with them.
      if (p.paint == Paint::Fixed && (p.colour == own.Coat || p.colour == own.Accent))
        return fail(label() + where(p) + "this colour is " + own.ID + "'s " +
                    (p.colour == own.Coat ? "coat" : "accent") + "; write that word instead");
    }
    add(name, static_cast<int64_t>(parent->second), n);
    return true;
  }

  // Drops name species parts; an outfit for every species may drop a part that only some
  // of them have.
  bool addParts(const std::vector<const PartSpec*>& parts, const std::vector<std::string>& drops) {
    std::map<std::string, bool> dropped;
    for (const auto& d : drops) dropped[d] = false;
    std::map<std::string, bool> mirroredParts;
    for (const PartSpec* p : parts) {
      if (auto d = dropped.find(p->name); d != dropped.end()) {
        d->second = true;
        continue;
      }
      if (dropped.contains(p->parent) && dropped[p->parent]) {
        dropped[p->name] = true;  // what hangs on a dropped part goes with it
        continue;
      }
      if (!addPart(*p, p->name, p->parent, false)) return false;
      if (p->mirror) {
        const std::string parent = mirroredParts.contains(p->parent) ? twinName(p->parent) : otherSide(p->parent);
        if (!addPart(*p, twinName(p->name), parent, true)) return false;
        mirroredParts[p->name] = true;
      }
    }
    return true;
  }

  // Depth first from the body, each node's children in the order they were made, except
  // that a subtree holding glass goes after its siblings: glass hides what is drawn after
  // it and lies behind it, so it must come last.
  void emit(size_t i, int64_t parentOut, std::vector<node>& out, std::vector<std::string>& names) {
    node n = items[i].n;
    n.P = parentOut;
    const int64_t self = static_cast<int64_t>(out.size());
    out.push_back(n);
    names.push_back(items[i].name);
    for (bool glassPass : {false, true})
      for (size_t c : items[i].children)
        if (items[c].glass == glassPass) emit(c, self, out, names);
  }

  void markGlass() {
    for (size_t i = items.size(); i-- > 0;)
      if (items[i].glass && items[i].parent >= 0) items[items[i].parent].glass = true;
  }
};

}  // namespace

std::expected<BuiltRig, std::string> buildRig(const Description& description) {
  BuiltRig built;
  std::map<std::string, int64_t> offsets;
  for (const Shape& s : shapes()) {
    offsets[s.name] = static_cast<int64_t>(built.rig.Mesh.size());
    built.rig.Mesh.push_back(static_cast<float>(s.vertexCount()));
    built.rig.Mesh.push_back(static_cast<float>(s.indices.size()));
    built.rig.Mesh.insert(built.rig.Mesh.end(), s.vertices.begin(), s.vertices.end());
    for (uint32_t i : s.indices) built.rig.Mesh.push_back(static_cast<float>(i));
  }

  // A drop that names no part anywhere is a slip of the pen.
  std::set<std::string> partNames;
  for (const Section& s : description.sections)
    for (const PartSpec& p : s.parts) partNames.insert(p.name);
  for (const Section& s : description.sections)
    for (const std::string& d : s.drops)
      if (!partNames.contains(d))
        return std::unexpected("line " + std::to_string(s.line) + ": there is no part \"" + d + "\" to drop");

  for (int64_t species = 0; species < static_cast<int64_t>(petIds.size()); ++species)
    for (int64_t outfit = 0; outfit < 9; ++outfit) {
      // The species' own parts, then the outfit's for every species, then the outfit's
      // for this species alone.
      std::vector<const PartSpec*> parts;
      std::vector<std::string> drops;
      for (int pass = 0; pass < 3; ++pass)
        for (const Section& s : description.sections) {
          const bool match = pass == 0   ? s.species == species && !s.outfit
                             : pass == 1 ? !s.species && s.outfit == outfit
                                         : s.species == species && s.outfit == outfit;
          if (!match) continue;
          for (const PartSpec& p : s.parts) parts.push_back(&p);
          drops.insert(drops.end(), s.drops.begin(), s.drops.end());
        }
      ModelBuilder m{species, outfit, offsets, {}, {}, {}};
      m.addJoints();
      if (!m.addParts(parts, drops)) return std::unexpected(m.error);
      m.markGlass();
      std::vector<node> model;
      std::vector<std::string> names;
      m.emit(0, -1, model, names);
      built.rig.Models.push_back(std::move(model));
      built.names.push_back(std::move(names));
    }
  return built;
}
