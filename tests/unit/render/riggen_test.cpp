// The rig generator: the description, the shapes, the checks before writing, the program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build.h"
#include "document.h"
#include "joints.h"
#include "meshes.h"
#include "render/tuning.h"
#include "rules.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing output shows up in the
// caller's comparison and not here.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The smallest description that builds: a coat-coloured part for each species.
const std::string minimal =
    "pet toast\n  skull on head sphere coat\n"
    "pet mochi\n  skull on head sphere coat\n"
    "pet mint\n  skull on head sphere coat\n"
    "outfit 6\n  helmet on head sphere A6EAFF size 1.5 glass\n";

// Passes on the error of whichever step fails first. It does not call checkRig, so a rig that
// breaks a rule still comes back as a value, and the tests of the rules depend on that.
std::expected<BuiltRig, std::string> build(const std::string& text) {
  auto d = readDescription(text);
  if (!d) return std::unexpected(d.error());
  return buildRig(*d);
}

// Relies on names[model] and Models[model] running in parallel. The pointer goes into b itself, so
// it is valid only while b lives and its models keep their size; tests also compare it with
// addresses in the same model to identify a parent.
const node* named(const BuiltRig& b, size_t model, const std::string& name) {
  for (size_t j = 0; j < b.names[model].size(); ++j)
    if (b.names[model][j] == name) return &b.rig.Models[model][j];
  return nullptr;
}

TEST(Riggen, TheDescriptionBuildsTheEmbeddedRig) {
  auto built = build(readText(PETS_RIG));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(checkRig(built->rig, &built->names), std::vector<std::string>{});
  // What the build compiled in is what the description says today.
  auto embedded = decodeRig(embeddedRig());
  ASSERT_TRUE(embedded);
  EXPECT_EQ(rigJson(*embedded), rigJson(built->rig));
}

TEST(Riggen, AMinimalDescriptionHasAllJointsInEveryModel) {
  auto b = build(minimal);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(checkRig(b->rig, &b->names), std::vector<std::string>{});
  // Three species with nine outfits each, numbered species * 9 + outfit: model 13 is mochi (1) in
  // outfit 4.
  ASSERT_EQ(b->rig.Models.size(), 27u);
  for (size_t m = 0; m < 27; ++m) {
    const auto& model = b->rig.Models[m];
    // Ten joints and the skull make 11 nodes; outfit 6 adds the helmet, giving 12 in models 6, 15
    // and 24.
    EXPECT_EQ(model.size(), m % 9 == 6 ? 12u : 11u);
    const node* skull = named(*b, m, "skull");
    ASSERT_NE(skull, nullptr);
    EXPECT_EQ(skull->C, baseTunings[m / 9].Coat);
    EXPECT_EQ(model[static_cast<size_t>(skull->P)].K, 1);
  }
}

TEST(Riggen, PartsArePlacedTurnedAndSizedInThatOrder) {
  // A second block for the same pet adds to the first, which is what lets the tests append to the
  // minimal text.
  auto b = build(minimal + "pet toast\n  horn on head cone FF0000 at 1 2 3 size 2 3 4 tilt 90\n");
  ASSERT_TRUE(b) << b.error();
  const node* horn = named(*b, 0, "horn");
  ASSERT_NE(horn, nullptr);
  // The turn is multiplied by the scale, and the move is written afterwards into entries 3, 7 and
  // 11, the last column of the row-major 3x4 matrix, so neither turn nor scale alters it.
  const Matrix expected = [] {
    Matrix m = rz(std::acos(-1.0) / 2).mul(scale(2, 3, 4));
    m[3] = 1, m[7] = 2, m[11] = 3;
    return m;
  }();
  EXPECT_EQ(horn->M, expected);
  EXPECT_EQ(horn->C, 0xFF0000);
  int64_t cone = 0;  // the cone's block comes after the sphere and the shell
  // A block takes 2 header numbers, 6 per vertex and 1 per index, and starts where the blocks
  // before it end. The sphere fills 2 + 6 * 247 + 1188 = 2672, so the second block starts at 2672.
  for (const Shape& shape : shapes()) {
    if (shape.name == "cone") break;
    cone += 2 + 6 * static_cast<int64_t>(shape.vertexCount()) + static_cast<int64_t>(shape.indices.size());
  }
  EXPECT_EQ(horn->G, cone);
}

TEST(Riggen, AGroupCarriesOnlyATransformForItsParts) {
  auto b = build(minimal + "pet mochi\n  hatframe on head group at 0 1 0 tilt 10\n  bobble on hatframe sphere 00FF00\n");
  ASSERT_TRUE(b) << b.error();
  const node *group = named(*b, 9, "hatframe"), *bobble = named(*b, 9, "bobble");
  ASSERT_TRUE(group && bobble);
  // A joint has no geometry either, so it is K = -1 that tells a group from a joint.
  EXPECT_EQ(group->G, -1);
  EXPECT_EQ(group->K, -1);
  EXPECT_EQ(&b->rig.Models[9][static_cast<size_t>(bobble->P)], group);
  EXPECT_EQ(bobble->G, 0);
  EXPECT_EQ(checkRig(b->rig, &b->names), std::vector<std::string>{});
}

TEST(Riggen, MirroredPartsAreReflectedOntoTheOtherSide) {
  // The twin's parent depends on the original's: a part on earL gets its twin on earR, a part on a
  // mirrored part hangs its twin on that part's twin, and a part on the head keeps the head.
  auto b = build(minimal +
                 "pet mint\n"
                 "  ear on earL shell coat at -0.1 0.2 0.3 tilt 30 turn 20 pitch 10 mirror\n"
                 "  inner on ear shell 101010 at 0 0.1 0.1 mirror\n"
                 "  cheek on head sphere 202020 at -0.8 0 0.7 mirror\n");
  ASSERT_TRUE(b) << b.error();
  const size_t m = 2 * 9 + 3;
  const node *ear = named(*b, m, "ear"), *twin = named(*b, m, "ear'");
  ASSERT_TRUE(ear && twin);
  // Reflecting across x = 0 negates every entry that mixes x with y or z, and x's move.
  const std::array<float, 12> sign = {1, -1, -1, -1, -1, 1, 1, 1, -1, 1, 1, 1};
  // Entry 0 keeps its sign because x is flipped both before and after the turn. Flipping on both
  // sides also leaves the determinant positive, so the twin is not a mirroring matrix in the sense
  // of checkRig.
  for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(twin->M.m[i], sign[i] * ear->M.m[i]) << i;
  const auto& model = b->rig.Models[m];
  EXPECT_EQ(model[static_cast<size_t>(ear->P)].K, 4);
  EXPECT_EQ(model[static_cast<size_t>(twin->P)].K, 5);
  EXPECT_EQ(&model[static_cast<size_t>(named(*b, m, "inner'")->P)], twin);
  EXPECT_EQ(model[static_cast<size_t>(named(*b, m, "cheek'")->P)].K, 1);
  EXPECT_FLOAT_EQ(named(*b, m, "cheek'")->M[3], 0.8f);
}

TEST(Riggen, OutfitsAddToAndDropFromTheSpeciesParts) {
  // The outfit 3 block applies to all three species though only mochi has a tail, and the drop is
  // no error for the others. The last block reaches model 12 alone and hangs its bow on the hat
  // defined above it.
  auto b = build(minimal +
                 "pet mochi\n  tail on body sphere coat at 0 -1 -0.7\n  puff on tail sphere FFFFFF\n"
                 "outfit 3\n  hat on head cylinder 000000 at 0 1.2 0\n  drop tail\n"
                 "pet mochi outfit 3\n  bow on hat cone 111111\n");
  ASSERT_TRUE(b) << b.error();
  EXPECT_NE(named(*b, 9 + 2, "tail"), nullptr);
  EXPECT_NE(named(*b, 9 + 2, "puff"), nullptr);
  EXPECT_EQ(named(*b, 9 + 2, "hat"), nullptr);
  EXPECT_EQ(named(*b, 9 + 3, "tail"), nullptr);  // dropped with what hangs on it
  EXPECT_EQ(named(*b, 9 + 3, "puff"), nullptr);
  EXPECT_NE(named(*b, 9 + 3, "bow"), nullptr);
  EXPECT_NE(named(*b, 0 + 3, "hat"), nullptr);
  EXPECT_EQ(named(*b, 0 + 3, "bow"), nullptr);
}

TEST(Riggen, GlassGoesLastSoThatTheHelmetIsDrawnOverItsInside) {
  // The helmet is described first, so the order of the text alone would not put it last. It has to
  // follow even tummy, which hangs on the body and not on the head.
  auto b = build("outfit 6\n  helmet on head sphere A6EAFF size 1.5 glass\n"
                 "pet toast\n  skull on head sphere coat\n  nose on head sphere 000000\n"
                 "  tummy on body sphere 111111\n"
                 "pet mochi\n  skull on head sphere coat\npet mint\n  skull on head sphere coat\n");
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(b->names[6].back(), "helmet");
  EXPECT_EQ(checkRig(b->rig, &b->names), std::vector<std::string>{});
}

TEST(Riggen, ABrokenDescriptionIsRefusedWithItsLine) {
  struct Case {
    std::string text, error;
  };
  const std::vector<Case> cases = {
      {"pet toast\n  fur on head sphere F69B45\n", "line 2: this colour is toast's coat; write that word instead"},
      {"pet mint\n  scarf on body torus FF7157\n", "line 2: this colour is mint's accent"},
      {"pet toast\n  paw on hand sphere coat\n", "line 2: \"hand\" is neither a joint nor a part above"},
      {"pet toast\n  paw on armL blob coat\n", "line 2: there is no shape \"blob\""},
      {"pet toast\n  head on head sphere coat\n", "there is already a part named \"head\""},
      {"pet toast\n  a on head sphere coat\n  a on body sphere coat\n", "line 3: there is already a part named \"a\""},
      {"pet toast\n  tail on body sphere coat\noutfit 2\n  drop tial\n", "line 3: there is no part \"tial\" to drop"},
      {"pet dragon\n", "line 1: expected a species after \"pet\""},
      {"outfit 9\n", "line 1: an outfit is a number from 0 to 8"},
      {"skull on head sphere coat\n", "line 1: a part needs a \"pet\" or \"outfit\" line above it"},
      {"pet toast\n  a on head sphere mauve\n", "line 2: \"mauve\" is not coat, accent, a colour name or RRGGBB"},
      {"pet toast\n  a on head sphere coat at 1 2\n", "line 2: \"at\" needs three numbers"},
      {"pet toast\n  a on head sphere coat wobble\n", "line 2: unknown word \"wobble\""},
      {"pet toast\n  drop a\n", "line 2: \"drop\" belongs in an outfit block"},
      {"colour coat 123456\n", "line 1: \"coat\" is the species' own colour"},
  };
  for (const Case& c : cases) {
    auto b = build(c.text);
    ASSERT_FALSE(b) << c.text;
    EXPECT_NE(b.error().find(c.error), std::string::npos) << b.error();
  }
}

TEST(Riggen, RulesCatchWhatTheDescriptionCannot) {
  struct Case {
    std::string text, problem;
  };
  // These texts parse and build, so only the finished rig shows the problem. A size of -1 1 1 has
  // determinant -1 and mirrors; bubble joins the helmet that the minimal text already gives outfit
  // 6, making two glass parts; the last text has no outfit 6 block, so model 6 has none.
  const std::vector<Case> cases = {
      {minimal + "pet toast\n  flip on head sphere 000000 size -1 1 1\n", "(flip): its matrix mirrors"},
      {minimal + "outfit 2\n  visor on head sphere 99CCFF glass\n", "model 2 (toast outfit 2): glass belongs only to the astronaut"},
      {minimal + "outfit 6\n  bubble on body sphere 99CCFF glass\n", "exactly one glass part, has 2"},
      {minimal + "pet toast\n  prism on head cone 000000 glass\n", "glass must be the sphere"},
      {"pet toast\n  nose on head sphere 000000\npet mochi\n  skull on head sphere coat\n"
       "pet mint\n  skull on head sphere coat\noutfit 6\n  helmet on head sphere A6EAFF glass\n",
       "model 0 (toast outfit 0): no part in the coat colour"},
      {"pet toast\n  skull on head sphere coat\n", "model 6 (toast outfit 6): the astronaut needs exactly one glass part, has 0"},
  };
  for (const Case& c : cases) {
    auto b = build(c.text);
    ASSERT_TRUE(b) << b.error();
    std::string all;
    // One text can break several rules in several models, so the expected problem is looked for
    // among all that are reported.
    for (const auto& p : checkRig(b->rig, &b->names)) all += p + "\n";
    EXPECT_NE(all.find(c.problem), std::string::npos) << all;
  }
}

// Runs the generator as a separate process. Each test gets a temporary directory of its own for
// the description, the output and the captured error text.
struct RiggenProgram : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "riggen-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns the status from std::system, 0 meaning success. extra is pasted into the shell command
  // as it stands, so it must start with a space and bring its own quotes.
  int run(const std::string& description, const std::string& extra = "") {
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the program reads it.
    std::ofstream(dir / "pets.rig") << description;
    const std::string cmd = std::string("'") + RIGGEN_PATH + "' '" + (dir / "pets.rig").string() + "' '" +
                            (dir / "rig.cpp").string() + "'" + extra + " 2>'" + (dir / "err").string() + "'";
    return std::system(cmd.c_str());
  }
};

TEST_F(RiggenProgram, RefusesABrokenRigAndWritesNothing) {
  std::ofstream(dir / "rig.cpp") << "old";  // an earlier output stays as it was
  // This text builds but its matrix has determinant -1, so the refusal comes from the rule check;
  // the second run below fails earlier, on the description itself.
  EXPECT_NE(run(minimal + "pet toast\n  flip on head sphere 000000 size 1 -1 1\n"), 0);
  EXPECT_EQ(readText(dir / "rig.cpp"), "old");
  EXPECT_FALSE(fs::exists(dir / "rig.cpp.tmp"));
  const std::string err = readText(dir / "err");
  EXPECT_NE(err.find("(flip): its matrix mirrors"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing written"), std::string::npos) << err;

  EXPECT_NE(run("pet toast\n  fur on head sphere F69B45\n"), 0);
  EXPECT_EQ(readText(dir / "rig.cpp"), "old");
}

TEST_F(RiggenProgram, WritesTheCompressedRigAsASourceAndTheDocumentOnRequest) {
  ASSERT_EQ(run(minimal, " --json '" + (dir / "rig.json").string() + "'"), 0) << readText(dir / "err");
  const std::string source = readText(dir / "rig.cpp");
  EXPECT_NE(source.find("std::span<const uint8_t> embeddedRig()"), std::string::npos);
  EXPECT_NE(source.find("= {\n    31, 139, 8,"), std::string::npos);  // the gzip magic
  auto b = build(minimal);
  ASSERT_TRUE(b);
  EXPECT_EQ(readText(dir / "rig.json"), rigJson(b->rig));
}

// Every face of every shape looks away from the shape's middle (for the torus, from the
// circle inside its tube), so that lighting and the rasteriser's back-face test agree
// with what is outside.
TEST(RiggenShapes, FacesPointOutward) {
  for (const Shape& s : shapes()) {
    ASSERT_EQ(s.indices.size() % 3, 0u) << s.name;
    EXPECT_LE(s.vertexCount(), maxBlockVertices) << s.name;
    std::array<double, 3> centre{0, 0, 0};
    for (size_t i = 0; i < s.vertexCount(); ++i)
      for (size_t c = 0; c < 3; ++c) centre[c] += s.vertices[6 * i + c] / static_cast<double>(s.vertexCount());
    for (size_t t = 0; t < s.indices.size(); t += 3) {
      std::array<double, 3> middle{0, 0, 0}, normal{0, 0, 0};
      for (size_t c = 0; c < 3; ++c)
        for (size_t k = 0; k < 3; ++k) {
          // The sum of the three stored normals need not be normalised, as only the sign of the
          // dot product counts. Corner order plays no part here; checkRig has its own
          // counter-clockwise rule for that.
          middle[k] += s.vertices[6 * s.indices[t + c] + k] / 3;
          normal[k] += s.vertices[6 * s.indices[t + c] + 3 + k];
        }
      std::array<double, 3> core = centre;
      if (s.name == "torus" || s.name == "hoop") {
        // On the hole side of a ring, outward means towards the axis, so the overall centre would
        // give the wrong sign. The nearest point of the unit circle at y = 0 serves instead:
        // middle (0.3, 0.1, 0.4) has r = 0.5 and core (0.6, 0, 0.8), and their difference (-0.3,
        // 0.1, -0.4) points to the axis.
        const double r = std::hypot(middle[0], middle[2]);
        core = {middle[0] / r, 0, middle[2] / r};
      }
      double outward = 0;
      for (size_t k = 0; k < 3; ++k) outward += (middle[k] - core[k]) * normal[k];
      EXPECT_GT(outward, 0) << s.name << " triangle " << t / 3;
    }
  }
}

TEST(RiggenShapes, TheSphereHas13RingsOf19) {
  const Shape& sphere = shapes().front();
  EXPECT_EQ(sphere.name, "sphere");
  // 13 * 19 = 247. The 12 * 18 quads would give 432 triangles, but the 36 at the poles that have
  // no area are left out: 396 * 3 = 1188 indices.
  EXPECT_EQ(sphere.vertexCount(), 247u);
  EXPECT_EQ(sphere.indices.size(), 1188u);
  float lowest = 1, nearest = 0;
  for (size_t i = 0; i < 247; ++i) {
    lowest = std::min(lowest, sphere.vertices[6 * i + 1]);
    nearest = std::max(nearest, sphere.vertices[6 * i + 2]);
  }
  EXPECT_EQ(lowest, -1);
  // Segments are 20 degrees wide, so the closest vertices on the equator are 10 degrees off
  // straight ahead, and cos 10 degrees is 0.9848.
  EXPECT_NEAR(nearest, 0.985, 5e-4);  // no vertex lies straight ahead: 18 segments
}

}  // namespace
