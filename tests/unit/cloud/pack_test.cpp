/*
 * Checks how a pack of coat colours and movement values is judged, worn, saved and fetched.
 * readPack takes a text into the global table tunings as a whole or not at all; installPack also
 * writes an accepted text to model.json, loadPack reads that file back, and catalog asks the
 * service for a link and then fetches the pack from it. The table and the data directory carry
 * over from step to step within a test, so several tests reset them in between.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "cloud/pack.h"
#include "cloud/transport.h"
#include "core_fixture.h"
#include "main/ui_queue.h"
#include "render/tuning.h"

namespace {

namespace fs = std::filesystem;

// A pack with other colours than the built-in ones, as the service would publish it.
Json packDoc() {
  // The order toast, mochi, mint is part of the format: a swap is refused below. Colours differ in
  // each entry and field, so a mixed-up one would show.
  Json pets = Json::array();
  pets.push_back({{"ID", "toast"}, {"Coat", 0x112233}, {"Accent", 0x445566}, {"Tilt", 0.1},
                  {"Waving", 0.2}, {"Ear", 0.05}});
  pets.push_back({{"ID", "mochi"}, {"Coat", 0x778899}, {"Accent", 0xAABBCC}, {"Tilt", -0.2},
                  {"Waving", 0.1}, {"Ear", 0.3}});
  pets.push_back({{"ID", "mint"}, {"Coat", 0x010203}, {"Accent", 0x040506}, {"Tilt", 0},
                  {"Waving", 0}, {"Ear", 0}});
  return {{"Version", 1}, {"Pets", pets}};
}

std::string with(const std::function<void(Json&)>& change) {
  Json doc = packDoc();
  change(doc);
  return doc.dump();
}

// A table that no pack in these tests equals.
const std::vector<tuning> marked = {{"toast", 1, 2, 0.01, 0.02, 0.03},
                                    {"mochi", 4, 5, 0.04, 0.05, 0.06},
                                    {"mint", 7, 8, 0.07, 0.08, 0.09}};

using Pack = CoreTest;

TEST_F(Pack, AValidPackReplacesTheWholeTable) {
  ASSERT_TRUE(readPack(packDoc().dump()));
  ASSERT_EQ(tunings.size(), 3u);
  EXPECT_EQ(tunings[0].Coat, 0x112233);
  EXPECT_EQ(tunings[1].Accent, 0xAABBCC);
  EXPECT_EQ(tunings[1].Tilt, -0.2);
  EXPECT_EQ(tunings[1].Ear, 0.3);
  EXPECT_EQ(tunings[2].ID, "mint");
  EXPECT_EQ(tunings[2].Waving, 0);
  EXPECT_EQ(baseTunings[0].Coat, 0xF69B45);  // what recognises coat parts stays
}

TEST_F(Pack, EveryRuleAtItsEdges) {
  // The edges are colours 0 to 16777215 (0xFFFFFF), tilt -0.32 to 0.32, waving and ear 0 to 0.32.
  // Where a change to the document cannot give the text wanted, a case glues a member in front:
  // substr(1) drops the opening brace of the good pack, and the glued text brings its own.
  struct Case {
    const char* what;
    std::string pack;
    bool accepted;
  } cases[] = {
      {"colours 0 and 16777215",
       with([](Json& d) { d["Pets"][0]["Coat"] = 0, d["Pets"][0]["Accent"] = 16777215; }), true},
      {"tilt -0.32 and 0.32",
       with([](Json& d) { d["Pets"][0]["Tilt"] = -0.32, d["Pets"][2]["Tilt"] = 0.32; }), true},
      {"waving and ear 0 and 0.32",
       with([](Json& d) { d["Pets"][0]["Waving"] = 0.32, d["Pets"][1]["Ear"] = 0.32; }), true},
      {"numbers written as integers", with([](Json& d) { d["Pets"][0]["Tilt"] = 0; }), true},
      {"keys in lower case",
       R"({"version":1,"pets":[{"id":"toast","coat":1,"accent":2,"tilt":0.1,"waving":0.1,"ear":0.1},)"
       R"({"id":"mochi","coat":3,"accent":4,"tilt":0,"waving":0,"ear":0},)"
       R"({"id":"mint","coat":5,"accent":6,"tilt":0,"waving":0,"ear":0}]})",
       true},
      {"keys in mixed case and unknown keys",
       with([](Json& d) {
         d["VERSION"] = d["Version"];
         // The exact name has to go, because it wins over one in other case: a later case puts
         // version 2 before Version 1 and is accepted.
         d.erase("Version");
         d["Notes"] = "spring colours";
         d["Pets"][1]["cOaT"] = 9;
         d["Pets"][1].erase("Coat");
         d["Pets"][1]["Shine"] = 2;
       }),
       true},
      {"order mochi, toast, mint",
       with([](Json& d) { std::swap(d["Pets"][0], d["Pets"][1]); }), false},
      {"a fourth entry after three good ones",
       with([](Json& d) { d["Pets"].push_back(d["Pets"][0]); }), false},
      {"two entries", with([](Json& d) { d["Pets"].erase(2); }), false},
      {"no pets", with([](Json& d) { d.erase("Pets"); }), false},
      {"id in capitals", with([](Json& d) { d["Pets"][0]["ID"] = "Toast"; }), false},
      {"coat -1", with([](Json& d) { d["Pets"][0]["Coat"] = -1; }), false},
      {"coat 16777216", with([](Json& d) { d["Pets"][1]["Coat"] = 16777216; }), false},
      {"accent -1", with([](Json& d) { d["Pets"][2]["Accent"] = -1; }), false},
      {"accent 16777216", with([](Json& d) { d["Pets"][2]["Accent"] = 16777216; }), false},
      {"coat as a fraction", with([](Json& d) { d["Pets"][0]["Coat"] = 1.5; }), false},
      {"coat as text", with([](Json& d) { d["Pets"][0]["Coat"] = "0xFFFFFF"; }), false},
      {"waving -0.01", with([](Json& d) { d["Pets"][0]["Waving"] = -0.01; }), false},
      {"waving 0.33", with([](Json& d) { d["Pets"][0]["Waving"] = 0.33; }), false},
      {"ear -0.01", with([](Json& d) { d["Pets"][1]["Ear"] = -0.01; }), false},
      {"ear 0.33", with([](Json& d) { d["Pets"][1]["Ear"] = 0.33; }), false},
      {"tilt -0.33", with([](Json& d) { d["Pets"][2]["Tilt"] = -0.33; }), false},
      {"tilt 0.33", with([](Json& d) { d["Pets"][2]["Tilt"] = 0.33; }), false},
      {"version 2", with([](Json& d) { d["Version"] = 2; }), false},
      {"no version", with([](Json& d) { d.erase("Version"); }), false},
      {"version as text", with([](Json& d) { d["Version"] = "1"; }), false},
      {"a list of pets at the top", packDoc()["Pets"].dump(), false},
      {"not JSON", "{\"Version\": 1, ", false},
      {"trailing bytes", packDoc().dump() + "x", false},
      {"empty", "", false},
      // Texts the service's publishing check must read the same way.
      {"a byte order mark first", "\xEF\xBB\xBF" + packDoc().dump(), true},
      {"the exact name before one in other case",
       "{\"version\":2," + packDoc().dump().substr(1), true},
      {"ill-formed UTF-8 in an unknown member",
       [] {
         // dump would throw on ill-formed UTF-8, so X holds the place and is overwritten in the
         // finished text. The byte E9 opens a three-byte sequence that the closing quote breaks.
         std::string text = with([](Json& d) { d["Notes"] = "cafX"; });
         text[text.find("cafX") + 3] = '\xE9';
         return text;
       }(),
       true},
      {"version true", with([](Json& d) { d["Version"] = true; }), false},
      {"version 1.0", with([](Json& d) { d["Version"] = 1.0; }), false},
      {"NaN in an unknown member", "{\"Notes\":NaN," + packDoc().dump().substr(1), false},
      {"two members of one name", "{\"ID\":1,\"ID\":2," + packDoc().dump().substr(1), false},
  };
  for (const auto& c : cases) {
    // An accepted case replaces the table, so each case starts from marked again; otherwise the
    // comparison below would judge an earlier one.
    tunings = marked;
    EXPECT_EQ(readPack(c.pack), c.accepted) << c.what;
    // A refusal leaves the table untouched; an acceptance wears the pack.
    EXPECT_EQ(tunings == marked, !c.accepted) << c.what;
  }
}

TEST_F(Pack, InstallingSavesExactlyTheAcceptedBytes) {
  const fs::path saved = dir / "model.json";
  // Indented text differs from a compact dump, so the file would not match if the parsed document
  // were dumped compactly instead of the received bytes being written.
  const std::string good = packDoc().dump(2);
  installPack(good);
  EXPECT_EQ(readFile(saved), good);
  EXPECT_EQ(tunings[0].Coat, 0x112233);

  // A refused pack leaves both the table and the saved file as they were.
  installPack(with([](Json& d) { d["Version"] = 2; }));
  installPack("");
  EXPECT_EQ(readFile(saved), good);
  EXPECT_EQ(tunings[0].Coat, 0x112233);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(Pack, TheSavedPackIsWornAtStart) {
  loadPack();  // no file: nothing changes
  EXPECT_TRUE(tunings == baseTunings);
  // The table is not reset between the three loads, so the comparison after this one covers both
  // failed loads.
  putFile(dir / "model.json", "{broken");
  loadPack();
  EXPECT_TRUE(tunings == baseTunings);
  putFile(dir / "model.json", packDoc().dump());
  loadPack();
  EXPECT_EQ(tunings[1].Coat, 0x778899);
}

// The service's catalogue and the file host, as the fake shell answers them.
const std::string packLink = "https://eu." + std::string(fileHostDomain) + "/packs/spring.json";

// The handler reads link, pack and catalogStatus when a request arrives, so a test can change them
// after SetUp and before catalog.
struct Catalogue : CoreTest {
  std::string link = packLink;
  std::string pack = packDoc().dump();
  int32_t catalogStatus = 200;

  void SetUp() override {
    CoreTest::SetUp();
    fake.onHTTPS = [this](const std::string& url, const std::string&, const std::string&,
                          std::string& reply) {
      if (url == apiPrefix() + "catalog") {
        // The link is sent with a failing status too, so the status alone has to make catalog
        // stop.
        reply = Json{{"assets", {{"models", link}}}}.dump();
        return catalogStatus;
      }
      // Whatever link is set would be answered, even one that must be refused. That is why the
      // failure cases count exchanges: a refused link leaves just the one to the service.
      if (url != link) return 404;
      reply = pack;
      return 200;
    };
  }
};

TEST_F(Catalogue, ADownloadedPackIsWornAndSaved) {
  catalog();
  settle();
  EXPECT_EQ(tunings[2].Coat, 0x010203);
  EXPECT_EQ(readFile(dir / "model.json"), pack);
  ASSERT_EQ(fake.exchanges.size(), 2u);
  EXPECT_EQ(fake.exchanges[0].token, "");
  EXPECT_EQ(fake.exchanges[0].body, "");
  EXPECT_EQ(fake.exchanges[1].url, link);
  EXPECT_EQ(fake.exchanges[1].token, "");
  EXPECT_EQ(fake.exchanges[1].limit, 24000);
}

TEST_F(Catalogue, APackOfExactlyTheCapIsAcceptedAndOneByteMoreIsNot) {
  std::string compact = packDoc().dump();
  // Without its last brace the text has compact.size() - 1 bytes; the spaces and the brace bring
  // it to 24000. Spaces there are valid JSON, so the content stays the same.
  pack = compact.substr(0, compact.size() - 1) + std::string(24000 - compact.size(), ' ') + "}";
  ASSERT_EQ(pack.size(), 24000u);
  catalog();
  settle();
  EXPECT_EQ(readFile(dir / "model.json"), pack);

  // The longer pack has the same content, so the table must be reset to show whether it was worn.
  tunings = baseTunings;
  const std::string saved = pack;
  // A leading space is valid JSON too, which leaves the length of 24001 as the one reason to
  // refuse the pack.
  pack = " " + pack;
  catalog();
  settle();
  EXPECT_TRUE(tunings == baseTunings);
  EXPECT_EQ(readFile(dir / "model.json"), saved);
}

TEST_F(Catalogue, FailuresChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(Catalogue&)> arrange;
    // 1 when catalog stops after the service's answer, 2 when it also fetches the pack and the
    // content is refused.
    size_t exchanges;
  } cases[] = {
      {"catalogue unreachable", [](Catalogue& t) { t.catalogStatus = 0; }, 1},
      {"catalogue 404", [](Catalogue& t) { t.catalogStatus = 404; }, 1},
      {"link to the service itself",
       [](Catalogue& t) { t.link = std::string(serviceOrigin) + "/pack.json"; }, 1},
      {"link with a port", [](Catalogue& t) { t.link.insert(t.link.find('/', 8), ":443"); }, 1},
      {"link over plain http", [](Catalogue& t) { t.link.replace(0, 5, "http"); }, 1},
      {"bad value", [](Catalogue& t) { t.pack = with([](Json& d) { d["Pets"][0]["Ear"] = 1; }); },
       2},
  };
  for (const auto& c : cases) {
    link = packLink;
    pack = packDoc().dump();
    catalogStatus = 200;
    fake.exchanges.clear();
    // This text is not a valid pack, so finding it again shows that the file was neither replaced
    // nor removed.
    putFile(dir / "model.json", "saved before");
    c.arrange(*this);
    catalog();
    settle();
    EXPECT_TRUE(tunings == baseTunings) << c.what;
    EXPECT_EQ(readFile(dir / "model.json"), "saved before") << c.what;
    EXPECT_EQ(fake.exchanges.size(), c.exchanges) << c.what;
  }
}

}  // namespace
