// The rules every rig must keep, held against the embedded rig and against rigs broken
// one rule at a time.
#include <gtest/gtest.h>

#include <functional>

#include "joints.h"
#include "render/rig.h"
#include "render/tuning.h"
#include "rules.h"

namespace {

// Decoded once, on first use, and shared by the tests here. It is const, so a test that breaks
// something works on its own copy.
const Rig& embedded() {
  static const Rig r = *decodeRig(embeddedRig());
  return r;
}

// An empty list gives "", so comparing with "" prints every problem when a test fails.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Returns -1 if no node has this kind. The breakages below use the result as an index unchecked,
// which relies on the embedded rig having every joint, as the layout test asserts.
int64_t indexOfKind(const std::vector<node>& model, int64_t kind) {
  for (size_t j = 0; j < model.size(); ++j)
    if (model[j].K == kind) return static_cast<int64_t>(j);
  return -1;
}

TEST(RigRules, TheEmbeddedRigKeepsEveryRule) {
  EXPECT_EQ(joined(checkRig(embedded())), "");
}

TEST(RigRules, TheEmbeddedRigIsLaidOutAsThePoseExpects) {
  const Rig& r = embedded();
  ASSERT_EQ(r.Models.size(), 27u);
  for (size_t m = 0; m < 27; ++m) {
    const auto& model = r.Models[m];
    EXPECT_LE(model.size(), 256u);
    for (size_t k = 0; k < joints.size(); ++k) {
      const int64_t j = indexOfKind(model, static_cast<int64_t>(k));
      ASSERT_GE(j, 0) << "model " << m << " kind " << k;
      EXPECT_EQ(model[j].M, jointMatrix(k));
      EXPECT_EQ(model[j].G, -1);
    }
    const tuning& own = baseTunings[m / 9];
    size_t coat = 0, accent = 0, glass = 0;
    for (const node& n : model) {
      // Joints and groups draw nothing, so their colour must not count towards coat or accent.
      if (n.G < 0) continue;
      coat += n.C == own.Coat;
      accent += n.C == own.Accent;
      glass += n.D;
    }
    // Stricter than checkRig, which is content with a single part in the coat colour.
    EXPECT_GE(coat, 4u) << "model " << m;  // head, body and both arms at least: hoods and boots cover the rest
    // The accent appears in outfit 0 and in no other: models 0, 9 and 18.
    EXPECT_EQ(accent > 0, m % 9 == 0) << "model " << m;
    EXPECT_EQ(glass, m % 9 == 6 ? 1u : 0u) << "model " << m;
  }
}

struct Breakage {
  std::string name;
  std::function<void(Rig&)> apply;
  std::string message;  // part of the problem the checker must report
};

// A node of model m that carries geometry and is no joint, the first after `from`.
size_t part(const Rig& r, size_t m, size_t from = 0) {
  // The scan includes `from` itself. Glass is passed over so that a breakage meant for an ordinary
  // part leaves the glass rules alone. A result of 0 means nothing was found, since node 0 is the
  // body joint.
  for (size_t j = from; j < r.Models[m].size(); ++j)
    if (r.Models[m][j].G >= 0 && r.Models[m][j].K == -1 && !r.Models[m][j].D) return j;
  return 0;
}

TEST(RigRules, EachBrokenRuleIsReported) {
  const std::vector<Breakage> cases = {
      {"26 models", [](Rig& r) { r.Models.pop_back(); }, "26 models, not 27"},
      {"28 models", [](Rig& r) { r.Models.push_back(r.Models[0]); }, "28 models, not 27"},
      {"a joint missing", [](Rig& r) { r.Models[4][indexOfKind(r.Models[4], 3)].K = -1; }, "no eyeR joint"},
      {"a joint twice", [](Rig& r) { r.Models[4][part(r, 4)].K = 8; }, "second joint of kind 8"},
      {"a joint moved", [](Rig& r) { r.Models[9][indexOfKind(r.Models[9], 5)].M[7] += 1e-6f; }, "earR joint is not where it belongs"},
      {"a joint turned", [](Rig& r) { r.Models[9][indexOfKind(r.Models[9], 7)].M = rz(2.04); }, "armR joint is not where it belongs"},
      {"a joint on the wrong parent", [](Rig& r) {
         // Node 0 is the body, which still comes before the eye, so the parent is wrong while the
         // order of nodes stays right.
         auto& model = r.Models[2];
         model[indexOfKind(model, 2)].P = 0;
       }, "eyeL joint hangs on the wrong parent"},
      {"a joint with geometry", [](Rig& r) { r.Models[1][indexOfKind(r.Models[1], 1)].G = 0; }, "a joint carries geometry"},
      {"the root is not the body", [](Rig& r) { r.Models[3][0].P = 0; }, "the first node must be the body"},
      {"a parent after its child", [](Rig& r) { r.Models[5][3].P = 5; }, "its parent does not come before it"},
      {"a mirroring part", [](Rig& r) { r.Models[7][part(r, 7)].M[0] *= -1; }, "mirrors"},
      {"a flat part", [](Rig& r) { r.Models[7][part(r, 7)].M = scale(1, 0, 1); }, "mirrors or flattens"},
      {"257 nodes", [](Rig& r) {
         // The padding nodes have neither geometry nor a joint kind, so they raise the node count
         // without adding to the drawn nodes, which have a limit of their own.
         auto& model = r.Models[8];
         while (model.size() < 257) model.push_back(node{0, -1, -1, 0, false, Matrix::identity()});
       }, "257 nodes, more than 256"},
      {"257 drawn nodes", [](Rig& r) {
         auto& model = r.Models[8];
         const node copy = model[part(r, 8)];
         for (int i = 0; i < 257; ++i) model.push_back(copy);
       }, "drawn nodes, more than 256"},
      {"a block of 40001 vertices", [](Rig& r) {
         // Appending at the end leaves the offsets of the existing blocks as they were. The block
         // has a header of 40001 vertices and 0 indices, and its normals are of unit length so
         // that the size is what stands out.
         const int64_t g = static_cast<int64_t>(r.Mesh.size());
         r.Mesh.push_back(40001);
         r.Mesh.push_back(0);
         for (int i = 0; i < 40001; ++i) r.Mesh.insert(r.Mesh.end(), {0, 0, 0, 0, 0, 1});
         r.Models[0][part(r, 0)].G = g;
       }, "40001 vertices, more than 40000"},
      {"a clockwise triangle", [](Rig& r) {
         // The sphere is the first block, so its indices start after 2 header numbers and 1482
         // vertex floats, at 1484. Swapping two corners of a triangle reverses its winding.
         const size_t first = 2 + 6 * 247;  // the sphere's first triangle
         std::swap(r.Mesh[first + 1], r.Mesh[first + 2]);
       }, "triangle 0 is not counter-clockwise"},
      {"a vertex number outside its block", [](Rig& r) { r.Mesh[2 + 6 * 247] = 247; }, "outside the block"},
      {"a normal of the wrong length", [](Rig& r) { r.Mesh[2 + 3] = 2; }, "not of unit length"},
      {"an index count that is no multiple of 3", [](Rig& r) { r.Mesh[1] = 1187; }, "not a multiple of 3"},
      {"a sphere whose normals are not its positions", [](Rig& r) {
         // Vertex 100 starts at 2 + 600 = 602, with its normal at 605 to 607. Negating x and z
         // keeps the normal at unit length, so the length rule cannot catch this and the sphere's
         // own rule has to.
         r.Mesh[2 + 6 * 100 + 3] = -r.Mesh[2 + 6 * 100 + 0];
         r.Mesh[2 + 6 * 100 + 5] = -r.Mesh[2 + 6 * 100 + 2];
       }, "sphere vertex 100"},
      {"geometry that is not a block", [](Rig& r) { r.Models[11][part(r, 11)].G = 5; }, "offset 5 is not the start of a block"},
      {"a colour beyond 24 bits", [](Rig& r) { r.Models[12][part(r, 12)].C = 0x1000000; }, "colour is not 0xRRGGBB"},
      {"no coat part", [](Rig& r) {
         // Model 13 is species 1, hence baseTunings[1]. The replacement is a valid 24-bit colour,
         // so the colour range rule stays satisfied.
         for (node& n : r.Models[13])
           if (n.C == baseTunings[1].Coat) n.C = 0x123456;
       }, "no part in the coat colour"},
      {"glass outside the astronaut", [](Rig& r) { r.Models[14][part(r, 14)].D = true; }, "glass belongs only to the astronaut"},
      {"an astronaut without glass", [](Rig& r) {
         for (node& n : r.Models[15]) n.D = false;
       }, "exactly one glass part, has 0"},
      {"a part after the glass inside the head", [](Rig& r) {
         // The copy hangs on the head and is pushed behind the helmet, so the glass is no longer
         // the last of the head's descendants.
         auto& model = r.Models[6];
         node eyeBall = model[part(r, 6)];
         eyeBall.P = indexOfKind(model, 1);
         model.push_back(eyeBall);
       }, "glass is not the last descendant of the head"},
      {"glass outside the head", [](Rig& r) {
         auto& model = r.Models[24];
         for (node& n : model)
           if (n.D) n.P = 0;
       }, "glass must hang below the head"},
  };
  // The starting point must have no problems, or a message found below might not come from the
  // breakage.
  ASSERT_EQ(joined(checkRig(embedded())), "");
  for (const Breakage& c : cases) {
    // A fresh copy for each case keeps one breakage from leaking into the next.
    Rig broken = embedded();
    c.apply(broken);
    const std::string problems = joined(checkRig(broken));
    EXPECT_NE(problems, "") << c.name;
    // Only a fragment is looked for because a breakage may set off further problems: 257 extra
    // drawn nodes also exceed the limit on nodes.
    EXPECT_NE(problems.find(c.message), std::string::npos) << c.name << ":\n" << problems;
  }
}

TEST(RigRules, GlassMustBeTheSphere) {
  Rig broken = embedded();
  // 2672 is a real block start, so the offset rule holds and the wrong shape is the one problem
  // left. That allows an exact comparison of the whole report, which gives the node by number
  // because no names are passed.
  const int64_t second = 2 + 6 * 247 + 1188;  // the block after the sphere
  for (node& n : broken.Models[24])
    if (n.D) n.G = second;
  EXPECT_EQ(joined(checkRig(broken)), "model 24 (mint outfit 6) node " +
                                          std::to_string(broken.Models[24].size() - 1) +
                                          ": glass must be the sphere\n");
}

}  // namespace
