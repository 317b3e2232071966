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
  for (size_t i = 0; i < n; ++i) s += i ? ",[]" : "[]";
  return s + "]}";
}

// 27 models, the first holding the given node objects.
std::string withNodes(const std::string& nodes) {
  std::string s = "{\"models\":[[" + nodes + "]";
  for (int i = 1; i < 27; ++i) s += ",[]";
  return s + "]}";
}

std::expected<Rig, std::string> decodeText(const std::string& json) { return decodeRig(gzip(json)); }

TEST(RigDecode, TheEmbeddedRigLoads) {
  auto r = decodeRig(embeddedRig());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Models.size(), 27u);
  EXPECT_FALSE(r->Mesh.empty());
  EXPECT_EQ(loadRig(), std::nullopt);
  EXPECT_EQ(rig.Models.size(), 27u);
  EXPECT_EQ(rig.Mesh, r->Mesh);
}

TEST(RigDecode, OnlyExactly27ModelsOfAnyLengthAreAccepted) {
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
  truncated.resize(truncated.size() - 12);  // cut inside the compressed data
  std::vector<uint8_t> corrupt = gzip(ok);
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
      gzip(withNodes("{\"p\":1.5}")),                // an integer field holding a fraction
      gzip(withNodes("{\"c\":\"red\"}")),
      gzip(withNodes("{\"d\":1}")),
      gzip(withNodes("{\"p\":9223372036854775808}")),  // beyond 64 bits
      gzip(withNodes("{\"m\":[1,2,3,4,5,6,7,8,9,10,11]}")),
      gzip(withNodes("{\"m\":[1,2,3,4,5,6,7,8,9,10,11,12,13]}")),
      gzip(withNodes("{\"m\":[1,2,3,4,5,6,7,8,9,10,11,\"12\"]}")),
      gzip(withNodes("{\"m\":[1,2,3,4,5,6,7,8,9,10,11,1e39]}")),  // no such float
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto r = decodeRig(cases[i]);
    ASSERT_FALSE(r) << "case " << i;
    EXPECT_EQ(r.error(), "rig") << "case " << i;
  }
}

TEST(RigDecode, OnlyTheFirstValueOfTheTextIsRead) {
  // Whatever follows the document is never looked at, however it would parse.
  for (const std::string tail : {" {}", " x", "]", " {\"models\":[]}"}) {
    auto r = decodeText(withNodes("{\"g\":12670}") + tail);
    ASSERT_TRUE(r) << "tail " << tail << ": " << r.error();
    ASSERT_EQ(r->Models.size(), 27u);
    EXPECT_EQ(r->Models[0].at(0).G, 12670) << tail;
  }
  // A document cut short is still no document.
  EXPECT_EQ(decodeText(withNodes("{}").substr(0, 20)).error(), "rig");
}

TEST(RigDecode, NodesCarryEveryField) {
  auto r = decodeText(withNodes(
      "{\"p\":-1,\"k\":0,\"g\":-1,\"c\":0,\"d\":false,\"m\":[1,0,0,0,0,1,0,0,0,0,1,0]},"
      "{\"p\":0,\"k\":-1,\"g\":2672,\"c\":16161605,\"d\":true,"
      "\"m\":[0.900447,-0.434966,0,-0.82,0.434966,0.900447,0,0.66,0,0,1,-0.14]}"));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->Models[0].size(), 2u);
  const node& a = r->Models[0][0];
  EXPECT_EQ(a.P, -1);
  EXPECT_EQ(a.K, 0);
  EXPECT_EQ(a.G, -1);
  EXPECT_EQ(a.M, Matrix::identity());
  const node& b = r->Models[0][1];
  EXPECT_EQ(b.P, 0);
  EXPECT_EQ(b.K, -1);
  EXPECT_EQ(b.G, 2672);
  EXPECT_EQ(b.C, 0xF69B45);
  EXPECT_TRUE(b.D);
  EXPECT_EQ(b.M.m, (std::array<float, 12>{0.900447f, -0.434966f, 0, -0.82f, 0.434966f, 0.900447f, 0, 0.66f,
                                          0, 0, 1, -0.14f}));
}

TEST(RigDecode, KeysMatchWithoutCaseAndUnknownOnesAreSkipped) {
  std::string doc = "{\"About\":{\"models\":[1,2],\"x\":[[{}]]},\"MESH\":[247,1188.5],\"Models\":[[{\"P\":-1,"
                    "\"Name\":\"body\",\"K\":7,\"Extra\":[{\"p\":3}],\"G\":5,\"C\":1,\"D\":true,\"M\":[1,2,3,4,5,6,"
                    "7,8,9,10,11,12],\"Note\":null}]";
  for (int i = 1; i < 27; ++i) doc += ",[]";
  doc += "],\"trailer\":\"end\"}";
  auto r = decodeText(doc);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Mesh, (std::vector<float>{247, 1188.5f}));
  const node& n = r->Models[0][0];
  EXPECT_EQ(n.P, -1);
  EXPECT_EQ(n.K, 7);
  EXPECT_EQ(n.G, 5);
  EXPECT_EQ(n.C, 1);
  EXPECT_TRUE(n.D);
  EXPECT_EQ(n.M[11], 12);
}

TEST(RigDecode, MissingFieldsAreZero) {
  auto r = decodeText(withNodes("{}"));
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
  auto r = decodeText(models(27, "[1.000000059604644775390626, 0.1, -2.5e-3, 3]"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->Mesh[0], std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(r->Mesh[1], 0.1f);
  EXPECT_EQ(r->Mesh[2], -0.0025f);
  EXPECT_EQ(r->Mesh[3], 3.0f);
}

TEST(RigDecode, TheGeneratorsDocumentReadsBackExactly) {
  Rig original;
  original.Mesh = {247, 3, 0.1f, -1e-7f, 3.4028235e38f, std::nextafter(1.0f, 0.0f)};
  original.Models.resize(27);
  node n{-1, 0, -1, 0xA6EAFF, true, rz(0.45)};
  n.M[3] = -0.82f;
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

}  // namespace
