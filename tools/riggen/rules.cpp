/*
 * Checks a rig for broken rules and returns one message for each problem found, or an empty list
 * when there is none. The mesh is walked first, block by block, and the start offset of each block
 * that can be read in full goes into a shared set. Then each model's nodes are walked in order,
 * and the offset of every drawn node is looked up in that set, so the mesh pass has to come first.
 * Problems are collected rather than thrown, and a check stops early mainly where going on would
 * read data already found to be unusable.
 */
#include "rules.h"

#include <cmath>
#include <set>

#include "joints.h"
#include "main/catalogue.h"
#include "render/tuning.h"

namespace {

// An outfit number, compared with m % 9, so it picks models 6, 15 and 24.
constexpr int64_t astronaut = 6;

// Holds the rig by reference, so the rig must outlive the checker. The names pointer may be null.
struct Checker {
  const Rig& rig;
  const NodeNames* names;
  std::vector<std::string> problems;
  std::set<int64_t> blocks;  // offsets of the geometry blocks

  void problem(const std::string& what) { problems.push_back(what); }

  // Splits the model number into species and outfit: model 15 gives species 15 / 9 = 1 and outfit
  // 15 % 9 = 6. A species beyond petIds prints as "?".
  std::string model(size_t m) const {
    const size_t species = m / 9;
    return "model " + std::to_string(m) + " (" +
           (species < petIds.size() ? std::string(petIds[species]) : "?") + " outfit " +
           std::to_string(m % 9) + ")";
  }

  // The name table may be shorter than the rig; a node without an entry is shown by number alone.
  std::string at(size_t m, size_t j) const {
    std::string s = model(m) + " node " + std::to_string(j);
    if (names && m < names->size() && j < (*names)[m].size()) s += " (" + (*names)[m][j] + ")";
    return s + ": ";
  }

  // Counts and vertex numbers are stored as floats in the mesh. The isfinite test is needed
  // because an infinity equals its own trunc.
  static bool whole(float v) { return std::isfinite(v) && v == std::trunc(v); }

  void checkMesh() {
    const std::vector<float>& mesh = rig.Mesh;
    size_t g = 0;
    // A block is two counts, six floats per vertex, then the indices. With 4 vertices and 6
    // indices at offset 0 it takes 2 + 24 + 6 = 32 floats, so the next block starts at 32.
    while (g < mesh.size()) {
      const std::string b = "block at " + std::to_string(g) + ": ";
      if (g + 2 > mesh.size() || !whole(mesh[g]) || !whole(mesh[g + 1]) || mesh[g] < 0 || mesh[g + 1] < 0)
        return problem(b + "no vertex and index count");
      const size_t nv = static_cast<size_t>(mesh[g]), ni = static_cast<size_t>(mesh[g + 1]);
      if (nv > maxBlockVertices) problem(b + std::to_string(nv) + " vertices, more than 40000");
      if (ni % 3 != 0) problem(b + "index count " + std::to_string(ni) + " is not a multiple of 3");
      // Must come before the vertex and index reads below. With a wrong length the next block
      // cannot be found either, so the walk ends here.
      if (g + 2 + 6 * nv + ni > mesh.size()) return problem(b + "runs past the end of the mesh");
      const float* v = &mesh[g + 2];
      const float* idx = v + 6 * nv;
      for (size_t i = 0; i < nv; ++i) {
        const float* n = v + 6 * i + 3;
        if (std::abs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1) > 1e-4f) {
          problem(b + "vertex " + std::to_string(i) + " has a normal that is not of unit length");
          break;
        }
      }
      bool indicesOk = true;
      for (size_t i = 0; i < ni; ++i)
        if (!whole(idx[i]) || idx[i] < 0 || idx[i] >= static_cast<float>(nv)) indicesOk = false;
      if (!indicesOk) problem(b + "a vertex number lies outside the block");
      // Vertex numbers are used as subscripts here, so one bad index skips the whole winding test.
      // Leftover indices that do not fill a triangle are ignored.
      for (size_t t = 0; indicesOk && t + 2 < ni; t += 3) {
        const float* p[3];
        for (int c = 0; c < 3; ++c) p[c] = v + 6 * static_cast<size_t>(idx[t + c]);
        // The front face runs counter-clockwise seen from where the normals point.
        const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        double facing = 0;
        for (int c = 0; c < 3; ++c) facing += face[c] * (p[0][3 + c] + p[1][3 + c] + p[2][3 + c]);
        // For corners (0,0,0), (1,0,0), (0,1,0) with normals +z, the cross product is (0,0,1) and
        // facing is 3; swapping two corners gives -3. The negated test also catches triangles
        // without area and NaN.
        if (!(facing > 0)) {
          problem(b + "triangle " + std::to_string(t / 3) + " is not counter-clockwise seen from its normals");
          break;
        }
      }
      blocks.insert(static_cast<int64_t>(g));
      g += 2 + 6 * nv + ni;
    }
    checkSphere();
  }

  // Block 0 is the sphere most parts are made of: 13 rings of 19, normals = positions.
  void checkSphere() {
    const std::vector<float>& mesh = rig.Mesh;
    if (mesh.size() < 2 || mesh[0] != 247) return problem("block at 0 is not the sphere of 247 vertices");
    for (size_t i = 0; i < 247; ++i) {
      const float* v = &mesh[2 + 6 * i];
      if (v[0] != v[3] || v[1] != v[4] || v[2] != v[5])
        return problem("sphere vertex " + std::to_string(i) + " has a normal other than its position");
    }
  }

  // Uses only the 3x3 part of the matrix; elements 3, 7 and 11 play no role.
  static double determinant(const Matrix& m) {
    return static_cast<double>(m[0]) * (static_cast<double>(m[5]) * m[10] - static_cast<double>(m[6]) * m[9]) -
           static_cast<double>(m[1]) * (static_cast<double>(m[4]) * m[10] - static_cast<double>(m[6]) * m[8]) +
           static_cast<double>(m[2]) * (static_cast<double>(m[4]) * m[9] - static_cast<double>(m[5]) * m[8]);
  }

  void checkModel(size_t m) {
    const std::vector<node>& nodes = rig.Models[m];
    const size_t species = m / 9;
    const tuning& own = baseTunings[species];
    if (nodes.empty()) return problem(model(m) + ": no nodes");
    if (nodes.size() > maxNodes) problem(model(m) + ": " + std::to_string(nodes.size()) + " nodes, more than 256");

    // Node number at which each joint kind was found, -1 while missing.
    std::vector<int64_t> kindAt(joints.size(), -1);
    std::vector<bool> underHead(nodes.size(), false);
    size_t drawn = 0, coat = 0, glass = 0;
    int64_t lastUnderHead = -1, glassAt = -1;
    for (size_t j = 0; j < nodes.size(); ++j) {
      const node& n = nodes[j];
      const std::string here = at(m, j);
      if (j == 0 && (n.P != -1 || n.K != 0)) problem(here + "the first node must be the body, the root");
      if (j > 0 && (n.P < 0 || n.P >= static_cast<int64_t>(j))) {
        problem(here + "its parent does not come before it");
        // The lines below use n.P as a subscript, so the node's other checks are skipped.
        continue;
      }
      // One pass is enough because parents come before children. The head, kind 1, does not count
      // as being under itself.
      if (j > 0) underHead[j] = underHead[n.P] || nodes[n.P].K == 1;
      if (underHead[j]) lastUnderHead = static_cast<int64_t>(j);
      // A negative determinant would reverse the triangles' winding, and zero would squash the
      // part flat.
      if (determinant(n.M) <= 0) problem(here + "its matrix mirrors or flattens");

      if (n.K < -1 || n.K >= static_cast<int64_t>(joints.size())) {
        problem(here + "kind " + std::to_string(n.K) + " is not -1 or 0 to 9");
      } else if (n.K >= 0) {
        const auto k = static_cast<size_t>(n.K);
        if (kindAt[k] >= 0) problem(here + "a second joint of kind " + std::to_string(k));
        kindAt[k] = static_cast<int64_t>(j);
        if (n.G != -1) problem(here + "a joint carries geometry");
        if (!(n.M == jointMatrix(k))) problem(here + "the " + std::string(joints[k].name) + " joint is not where it belongs");
        // The root has no parent and gets -1. A joint hung on a plain part also gets -1, that
        // part's own kind.
        const int64_t parentKind = j > 0 ? nodes[n.P].K : -1;
        if (parentKind != joints[k].parent) problem(here + "the " + std::string(joints[k].name) + " joint hangs on the wrong parent");
      }

      if (n.G == -1) continue;
      ++drawn;
      // After a mesh walk that ended early, parts using later blocks are reported here too.
      if (!blocks.contains(n.G)) problem(here + "offset " + std::to_string(n.G) + " is not the start of a block");
      if (n.C < 0 || n.C > 0xFFFFFF) problem(here + "colour is not 0xRRGGBB");
      if (n.C == own.Coat) ++coat;
      if (n.D) {
        ++glass;
        glassAt = static_cast<int64_t>(j);
        if (n.G != 0) problem(here + "glass must be the sphere");
        if (!underHead[j]) problem(here + "glass must hang below the head");
      }
    }
    for (size_t k = 0; k < joints.size(); ++k)
      if (kindAt[k] < 0) problem(model(m) + ": no " + std::string(joints[k].name) + " joint (kind " + std::to_string(k) + ")");
    if (drawn > maxDrawn) problem(model(m) + ": " + std::to_string(drawn) + " drawn nodes, more than 256");
    if (coat == 0) problem(model(m) + ": no part in the coat colour");

    // The astronaut's helmet is the one glass part; everything inside it is drawn first.
    const bool wantsGlass = m % 9 == astronaut;
    if (wantsGlass && glass != 1) problem(model(m) + ": the astronaut needs exactly one glass part, has " + std::to_string(glass));
    if (!wantsGlass && glass != 0) problem(model(m) + ": glass belongs only to the astronaut");
    // If the head's descendants are nodes 5, 9 and 12, the glass must be node 12. glassAt keeps
    // the last glass part found, so it is compared only when there is exactly one.
    if (wantsGlass && glass == 1 && glassAt != lastUnderHead)
      problem(at(m, static_cast<size_t>(glassAt)) + "glass is not the last descendant of the head");
  }

  void run() {
    if (rig.Models.size() != rigModels)
      problem(std::to_string(rig.Models.size()) + " models, not 27 (species x 9 + outfit)");
    checkMesh();
    // The second bound keeps m / 9 inside baseTunings when the rig has too many models.
    for (size_t m = 0; m < rig.Models.size() && m < baseTunings.size() * 9; ++m) checkModel(m);
  }
};

}  // namespace

std::vector<std::string> checkRig(const Rig& rig, const NodeNames* names) {
  Checker c{rig, names, {}, {}};
  c.run();
  // A member of a local is not moved implicitly on return, so without std::move the list would be
  // copied.
  return std::move(c.problems);
}
