/*
 * Builds rig documents as JSON text, compresses them and checks what decodeRig makes of them: a
 * Rig, or an error text. Small builders paste mesh and node text into a frame of models, so a case
 * can depart from a valid document in one chosen spot. Faults in the gzip header come back in
 * zlib's own words, while the later ones tested here, from damaged data to geometry that cannot be
 * drawn, come back as "rig". Other tests pin down field values, float rounding, the round trip
 * through rigJson and the limit on inflated size.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>

#include "document.h"
#include "render/rig.h"

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A document of n empty models around the given mesh text.
std::string models(size_t n, const std::string& mesh = "[]") {
  std::string s = "{\"mesh\":" + mesh + ",\"models\":[";
  // The comma goes before each model but the first, so n = 0 gives an empty array and n = 2 gives
  // "[],[]".
  for (size_t i = 0; i < n; ++i) s += i ? ",[]" : "[]";
  return s + "]}";
}

// Two geometry blocks: a vertex without triangles at offset 0, and one triangle at 8.
const std::string twoBlocks = "[1,0,0,0,0,0,0,1, 3,3,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1,2]";

// 27 models, the first holding the given node objects.
std::string withNodes(const std::string& nodes, const std::string& mesh = "[]") {
  // The node text is pasted in unchecked: it may be several objects joined by commas, or something
  // that is no node at all. The loop then adds 26 empty models to reach the required 27.
  std::string s = "{\"mesh\":" + mesh + ",\"models\":[[" + nodes + "]";
  for (int i = 1; i < 27; ++i) s += ",[]";
  return s + "]}";
}

// Compresses the text properly first, so a failure here comes from the JSON or the rig rules and
// not from the gzip wrapper.
std::expected<Rig, std::string> decodeText(const std::string& json) { return decodeRig(gzip(json)); }

TEST(RigDecode, TheEmbeddedRigLoads) {
  auto r = decodeRig(embeddedRig());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Models.size(), 27u);
  EXPECT_FALSE(r->Mesh.empty());
  // loadRig returns nullopt on success and fills the global rig, so it has to run before the two
  // checks of rig below.
  EXPECT_EQ(loadRig(), std::nullopt);
  EXPECT_EQ(rig.Models.size(), 27u);
  EXPECT_EQ(rig.Mesh, r->Mesh);
}

TEST(RigDecode, OnlyExactly27ModelsOfAnyLengthAreAccepted) {
  // Covers none, one, the neighbours of 27 on both sides, and 54, which a test for a multiple of
  // 27 would let through.
  for (size_t n : {0u, 1u, 26u, 28u, 54u}) {
    auto r = decodeText(models(n));
    ASSERT_FALSE(r) << n;
    EXPECT_EQ(r.error(), "rig") << n;
  }
  auto r = decodeText(models(27));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->Models[0].empty());
}

TEST(RigDecode, ABadGzipHeaderGivesTheDecompressorsText) {
  struct Case {
    std::vector<uint8_t> input;
    std::string error;
  };
  std::vector<uint8_t> method = gzip(models(27));
  // In a gzip header, bytes 0 and 1 are the magic number, byte 2 the compression method and byte 3
  // the flags. Changing one byte leaves the earlier ones valid, so zlib gets as far as the field
  // under test.
  method[2] = 7;  // not deflate
  std::vector<uint8_t> flags = gzip(models(27));
  flags[3] = 0xE0;  // reserved flag bits
  const std::vector<Case> cases = {
      {bytes("{\"mesh\":[]}"), "incorrect header check"},  // plain JSON, no gzip at all
      {method, "unknown compression method"},
      {flags, "unknown header flags set"},
      {{}, "unexpected end of file"},
      {{0x1f, 0x8b, 8, 0, 0}, "unexpected end of file"},  // stops inside the header
  };
  for (const auto& c : cases) {
    auto r = decodeRig(c.input);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(RigDecode, AnythingButOneRigDocumentIsRig) {
  const std::string ok = models(27);
  std::vector<uint8_t> truncated = gzip(ok);
  // The gzip trailer takes 8 bytes, so removing 12 also takes the last 4 bytes of the deflate
  // stream.
  truncated.resize(truncated.size() - 12);  // cut inside the compressed data
  std::vector<uint8_t> corrupt = gzip(ok);
  // The trailer is a 4-byte CRC followed by a 4-byte length. The sixth byte from the end is
  // therefore the third byte of the CRC, and the compressed data itself stays intact.
  corrupt[corrupt.size() - 6] ^= 0xFF;  // the data's checksum no longer matches
  const std::vector<std::vector<uint8_t>> cases = {
      truncated,
      corrupt,
      gzip(""),
      gzip("{\"models\":"),
      gzip("[" + ok + "]"),
      gzip(models(27, "[1, \"2\"]")),
      gzip(models(27, "[[1]]")),
      gzip(models(27, "{}")),
      gzip(models(27, "null")),
      gzip("{\"mesh\":[],\"models\":{}}"),
      gzip(withNodes("[]")),                        // a node that is not an object
      // Each node below would be drawable (no geometry) but for the one field.
      gzip(withNodes("{\"g\":-1,\"p\":1.5}")),  // an integer field holding a fraction
      gzip(withNodes("{\"g\":-1,\"c\":\"red\"}")),
      gzip(withNodes("{\"g\":-1,\"d\":1}")),
      gzip(withNodes("{\"g\":-1,\"p\":true}")),  // a flag in an integer field
      gzip(withNodes("{\"g\":-1,\"p\":9223372036854775808}")),  // beyond 64 bits
      gzip(withNodes("{\"g\":-1,\"m\":[1,2,3,4,5,6,7,8,9,10,11]}")),
      gzip(withNodes("{\"g\":-1,\"m\":[1,2,3,4,5,6,7,8,9,10,11,12,13]}")),
      gzip(withNodes("{\"g\":-1,\"m\":[1,2,3,4,5,6,7,8,9,10,11,\"12\"]}")),
      gzip(withNodes("{\"g\":-1,\"m\":[1,2,3,4,5,6,7,8,9,10,11,1e39]}")),  // no such float
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto r = decodeRig(cases[i]);
    ASSERT_FALSE(r) << "case " << i;
    EXPECT_EQ(r.error(), "rig") << "case " << i;
  }
  // The same node with every field of the right type is accepted.
  EXPECT_TRUE(
      decodeText(withNodes("{\"g\":-1,\"p\":1,\"c\":7,\"d\":true,\"m\":[1,2,3,4,5,6,7,8,9,10,11,12]}")));
}

TEST(RigDecode, OnlyTheFirstValueOfTheTextIsRead) {
  // Whatever follows the document is never looked at, however it would parse.
  for (const std::string tail : {" {}", " x", "]", " {\"models\":[]}"}) {
    // The tail is added before compression, so it lies inside the inflated text, right behind the
    // document's closing brace. It is not trailing data after the gzip stream.
    auto r = decodeText(withNodes("{\"g\":8}", twoBlocks) + tail);
    ASSERT_TRUE(r) << "tail " << tail << ": " << r.error();
    ASSERT_EQ(r->Models.size(), 27u);
    EXPECT_EQ(r->Models[0].at(0).G, 8) << tail;
  }
  // A document cut short is still no document.
  EXPECT_EQ(decodeText(withNodes("{}").substr(0, 20)).error(), "rig");
}

TEST(RigDecode, NodesCarryEveryField) {
  auto r = decodeText(withNodes(
      "{\"p\":-1,\"k\":0,\"g\":-1,\"c\":0,\"d\":false,\"m\":[1,0,0,0,0,1,0,0,0,0,1,0]},"
      "{\"p\":0,\"k\":-1,\"g\":8,\"c\":16161605,\"d\":true,"
      "\"m\":[0.900447,-0.434966,0,-0.82,0.434966,0.900447,0,0.66,0,0,1,-0.14]}",
      twoBlocks));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->Models[0].size(), 2u);
  const node& a = r->Models[0][0];
  EXPECT_EQ(a.P, -1);
  EXPECT_EQ(a.K, 0);
  EXPECT_EQ(a.G, -1);
  // The 12 numbers are three rows of four, with the translation in the last column: indices 3, 7
  // and 11.
  EXPECT_EQ(a.M, Matrix::identity());
  const node& b = r->Models[0][1];
  EXPECT_EQ(b.P, 0);
  EXPECT_EQ(b.K, -1);
  EXPECT_EQ(b.G, 8);
  // The JSON holds the colour as a decimal number: 16161605 = 0xF6 * 65536 + 0x9B * 256 + 0x45.
  EXPECT_EQ(b.C, 0xF69B45);
  EXPECT_TRUE(b.D);
  EXPECT_EQ(b.M.m, (std::array<float, 12>{0.900447f, -0.434966f, 0, -0.82f, 0.434966f, 0.900447f, 0, 0.66f,
                                          0, 0, 1, -0.14f}));
}

TEST(RigDecode, KeysMatchWithoutCaseAndUnknownOnesAreSkipped) {
  // The skipped values contain known keys on purpose. Reading the "models" inside "About" would
  // break the document, and the "p" inside "Extra" would replace the node's own -1, so an unknown
  // key has to be skipped with everything nested in it.
  std::string doc = "{\"About\":{\"models\":[1,2],\"x\":[[{}]]},\"MESH\":[1,0,1188.5,0,0,0,0,1],\"Models\":[[{\"P\":-1,"
                    "\"Name\":\"body\",\"K\":7,\"Extra\":[{\"p\":3}],\"G\":0,\"C\":1,\"D\":true,\"M\":[1,2,3,4,5,6,"
                    "7,8,9,10,11,12],\"Note\":null}]";
  for (int i = 1; i < 27; ++i) doc += ",[]";
  doc += "],\"trailer\":\"end\"}";
  auto r = decodeText(doc);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Mesh, (std::vector<float>{1, 0, 1188.5f, 0, 0, 0, 0, 1}));
  const node& n = r->Models[0][0];
  EXPECT_EQ(n.P, -1);
  EXPECT_EQ(n.K, 7);
  EXPECT_EQ(n.G, 0);
  EXPECT_EQ(n.C, 1);
  EXPECT_TRUE(n.D);
  EXPECT_EQ(n.M[11], 12);
}

TEST(RigDecode, MissingFieldsAreZero) {
  // A missing g becomes 0, which is a real offset and not the -1 that stands for no geometry. The
  // mesh therefore needs a block at 0, or the node would be refused.
  auto r = decodeText(withNodes("{}", twoBlocks));
  ASSERT_TRUE(r) << r.error();
  const node& n = r->Models[0][0];
  EXPECT_EQ(n.P, 0);
  EXPECT_EQ(n.K, 0);
  EXPECT_EQ(n.G, 0);
  EXPECT_EQ(n.C, 0);
  EXPECT_FALSE(n.D);
  EXPECT_EQ(n.M, Matrix{});
}

TEST(RigDecode, FloatsAreRoundedOnceFromTheirDecimalText) {
  // Just above the midpoint between 1 and the next float: rounding straight to single goes
  // up, rounding to double first lands on the midpoint and then goes down to 1.
  auto r = decodeText(models(27, "[1,0,1.000000059604644775390626, 0.1, -2.5e-3, 3,0,0]"));
  ASSERT_TRUE(r) << r.error();
  // The midpoint is 1 + 2^-24 = 1.000000059604644775390625, and the text is 1e-24 above it.
  // Doubles near 1 are about 2.2e-16 apart, so a detour through double loses that excess, and the
  // tie then goes to the even neighbour, 1.
  EXPECT_EQ(r->Mesh[2], std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(r->Mesh[3], 0.1f);
  EXPECT_EQ(r->Mesh[4], -0.0025f);
  EXPECT_EQ(r->Mesh[5], 3.0f);
}

TEST(RigDecode, TheGeneratorsDocumentReadsBackExactly) {
  Rig original;
  // Still one valid block: 1 vertex, 0 indices and six floats. The floats include the largest
  // finite one and the one just below 1, which come back changed if the writer prints too few
  // digits.
  original.Mesh = {1, 0, 0.1f, -1e-7f, 3.4028235e38f, std::nextafter(1.0f, 0.0f), 0, 1};
  original.Models.resize(27);
  node n{-1, 0, -1, 0xA6EAFF, true, rz(0.45)};
  n.M[3] = -0.82f;
  // Filling the last model also shows that the 26 empty ones before it are written and read back
  // in place. This node's offset 0 is the block above.
  original.Models[26] = {n, node{0, -1, 0, 0xFFFFFF, false, scale(1.527, 1.333, 1.451)}};
  auto r = decodeRig(gzip(rigJson(original)));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Mesh, original.Mesh);
  ASSERT_EQ(r->Models[26].size(), 2u);
  for (size_t j = 0; j < 2; ++j) {
    const node &a = original.Models[26][j], &b = r->Models[26][j];
    EXPECT_EQ(std::tie(a.P, a.K, a.G, a.C, a.D), std::tie(b.P, b.K, b.G, b.C, b.D));
    EXPECT_EQ(a.M, b.M);
  }
}

TEST(RigDecode, RefusesWhatTheRendererCannotDraw) {
  const std::string node8 = "{\"g\":8}";
  // Offsets have to be the start of a block: in twoBlocks those are 0 and 8, and offset 2 is
  // refused although the two zeros there look like an empty block's counts. A block takes 2 + 6 *
  // vertices + indices values, so 40 vertices would need at least 242 where the mesh has 8. With 3
  // vertices the valid numbers are 0 to 2. The mesh is checked even when the node draws nothing,
  // as in the 40001 case.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"an offset far past the mesh", withNodes("{\"g\":100000000}", twoBlocks)},
      {"an offset inside a block", withNodes("{\"g\":2}", twoBlocks)},
      {"an offset below -1", withNodes("{\"g\":-2}", twoBlocks)},
      {"an offset into an empty mesh", withNodes("{}")},
      {"a vertex number past the block", withNodes(node8, "[3,3,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1,60000]")},
      {"the vertex number of the block's size", withNodes(node8, "[1,0,0,0,0,0,0,1, 3,3,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1,3]")},
      {"a negative vertex number", withNodes(node8, "[1,0,0,0,0,0,0,1, 3,3,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,-1,2]")},
      {"a fractional vertex number", withNodes(node8, "[1,0,0,0,0,0,0,1, 3,3,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1.5,2]")},
      {"an index count past the block", withNodes("{\"g\":0}", "[3,300,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1,2]")},
      {"an index count not a multiple of 3", withNodes("{\"g\":0}", "[3,2,0,0,0,0,0,1,1,0,0,0,0,1,0,1,0,0,0,1,0,1]")},
      {"a vertex count past the mesh", withNodes("{\"g\":0}", "[40,0,0,0,0,0,0,1]")},
      {"too many vertices", withNodes("{\"g\":-1}", "[40001,0]")},
      {"a fractional count", withNodes("{\"g\":0}", "[0.5,0]")},
      {"a mesh that ends inside a block header", withNodes("{\"g\":0}", "[0,0,7]")},
      {"a colour beyond 24 bits", withNodes("{\"g\":-1,\"c\":16777216}")},
      {"a negative colour", withNodes("{\"g\":-1,\"c\":-1}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = decodeText(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "rig");
  }
  // The accepted counterpart: the highest colour, 2^24 - 1, both block starts and -1 for no
  // geometry. Without it, a decoder that refused everything would pass the loop above.
  auto r = decodeText(withNodes("{\"g\":8,\"c\":16777215},{\"g\":0},{\"g\":-1}", twoBlocks));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Models[0].size(), 3u);
}

TEST(RigDecode, StopsInflatingPastEightMebibytes) {
  // 64 MiB of spaces after a complete document: inflating it all would take seconds and
  // as much memory; the decoder gives up after 8 MiB.
  std::string doc = models(27);
  doc.append(64 << 20, ' ');
  const auto packed = gzip(doc);
  EXPECT_EQ(decodeRig(packed).error(), "rig");
  std::string over = models(27);
  // Spaces behind the document are otherwise ignored, so size alone decides here: 9 MiB is refused
  // and the 7 MiB below is accepted, which brackets the limit from both sides.
  over.append(9 << 20, ' ');
  EXPECT_EQ(decodeRig(gzip(over)).error(), "rig");
  std::string fits = models(27);
  fits.append(7 << 20, ' ');
  EXPECT_TRUE(decodeRig(gzip(fits)));
}

}  // namespace

