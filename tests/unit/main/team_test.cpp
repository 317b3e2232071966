/*
 * Checks how the roster travels between memory and team.json, down to the bytes. store plants a
 * file, read decodes it into the global roster and repairs the pets, save encodes the roster and
 * replaces the file through a temporary one, and stored returns the bytes. Non-empty text that
 * fails to decode gives the default main pet alone and is remembered, so that the next save first
 * keeps it as team.json.bad. encodePet and decodePet convert a single pet without repairs. Several
 * tests empty the roster before a second read, so that what they find comes from the file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/files.h"
#include "core_fixture.h"
#include "main/state.h"
#include "main/team.h"

namespace fs = std::filesystem;

namespace {

// The file a main pet just created on a 1920 x 1040 work area is saved as.
const std::string exampleLine =
    R"([{"ID":"toast","Title":"吐司","Hash":"","X":1680,"Y":864,"Size":176,"Edge":0,"Suit":0,)"
    R"("Walk":true,"Voice":true,"Top":true,"Sleep":false,"Adopted":false,"Moves":[1,2,3,4],)"
    R"("Defaults":[1,2,3,4],"Clothes":{},"Orders":{}},null,null,null,null,null])";

const std::string customID = "0123456789abcdefABCDEF0123456789";

// Adds file helpers to the fixture; they work on dir, which is also the data folder until a test
// points dataDir elsewhere.
struct RosterFile : CoreTest {
  fs::path file() const { return dir / "team.json"; }
  void store(const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller reads it. Binary mode keeps the bytes as given.
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::optional<std::string> stored() const { return readFile(file()); }
  // Everything in dataDir besides team.json, such as a left-over temporary file.
  std::vector<std::string> others() const {
    // Directory order is unspecified, so compare the result only when at most one name is
    // expected.
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "team.json") all.push_back(e.path().filename().string());
    return all;
  }
  // The roster holds only the default main pet.
  void expectDefaultAlone() const {
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(roster[0]);
    EXPECT_EQ(roster[0]->ID, "toast");
    EXPECT_EQ(roster[0]->X, screenW - 240);
    EXPECT_EQ(roster[0]->Y, screenH - 176);
    EXPECT_EQ(roster[0]->Size, 176);
    // A new pet waits 6 seconds and one read from the file 5, which tells the default from a saved
    // toast.
    EXPECT_DOUBLE_EQ(roster[0]->wait, time + 6);
    EXPECT_EQ(count(), 1);
  }
};

TEST_F(RosterFile, NoFileGivesTheDefaultPetSavedAsTheExampleLine) {
  read();
  expectDefaultAlone();
  save();
  EXPECT_EQ(stored(), exampleLine);
  EXPECT_TRUE(others().empty());

  // Read back, the file gives the same pet and the same bytes.
  roster = {};
  read();
  EXPECT_DOUBLE_EQ(roster[0]->wait, time + 5);
  EXPECT_EQ(roster[0]->last, -2);
  save();
  EXPECT_EQ(stored(), exampleLine);
}

TEST_F(RosterFile, TheDefaultPetIsClampedOnASmallWorkArea) {
  setScreen(200, 150);  // 240 px from the right edge would be off the screen
  read();
  // 200 - 240 = -40 and 150 - 176 = -26 are both raised to 0.
  EXPECT_EQ(roster[0]->X, 0);
  EXPECT_EQ(roster[0]->Y, 0);
}

TEST_F(RosterFile, UnreadableFilesGiveTheDefaultPetAlone) {
  // A sound pet, put in front of the faulty part in several cases: its absence afterwards shows
  // that one bad value rejects the whole file, not just its slot.
  const std::string mint = R"({"ID":"mint"})";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"damaged", "[{\"ID\":\"mint\"},,null]"},
      {"truncated", exampleLine.substr(0, exampleLine.size() / 2)},
      {"trailing text", "[" + mint + "] x"},
      {"string for X", "[" + mint + R"(,{"ID":"mochi","X":"5"}])"},
      {"fraction for Size", "[" + mint + R"(,{"ID":"mochi","Size":1.5}])"},
      {"string in Moves", R"([{"ID":"mint","Moves":[1,"2"]}])"},
      {"fraction in Clothes", R"([{"ID":"mint","Clothes":{"toast":1.5}}])"},
      {"number for Walk", R"([{"ID":"mint","Walk":1}])"},
      {"number for ID", R"([{"ID":5}])"},
      {"list in Orders", R"([{"ID":"mint","Orders":[1]}])"},
      {"integer too large", R"([{"ID":"mint","X":9223372036854775808}])"},
      {"number as a slot", "[" + mint + ",5]"},
      {"object at the top", mint},
      {"empty object", "{}"},
      {"empty array", "[]"},
      {"bare null", "null"},
      {"string at the top", "\"team\""},
      {"a member twice, once mistyped", R"([{"ID":"mint","X":"a","X":7}])"},
      {"deep nesting", std::string(100000, '[')},
  };
  // 9223372036854775808 is one above the largest signed 64-bit integer, and 100000 open brackets
  // could exhaust the stack of a parser that recursed without a limit. The mistyped X counts even
  // though a valid one follows it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    roster = {};
    store(c.text);
    read();
    expectDefaultAlone();
  }
}

TEST_F(RosterFile, ADirectoryInPlaceOfTheFileCountsAsEmpty) {
  fs::create_directory(file());
  read();
  expectDefaultAlone();
}

TEST_F(RosterFile, MissingMembersKeepTheirZeroValueBeforeRepair) {
  store(R"([null,{"ID":"mint"}])");
  read();
  ASSERT_TRUE(roster[0]);
  EXPECT_EQ(roster[0]->ID, "toast");
  EXPECT_EQ(roster[0]->X, 1680);
  ASSERT_TRUE(roster[1]);
  const Pet& p = *roster[1];
  EXPECT_EQ(p.ID, "mint");
  EXPECT_EQ(p.Title, "薄荷");
  // Size 0 is raised to the smallest size, and the empty orders become 1 to 4. The switches stay
  // false, although a new pet starts with Walk, Voice and Top on: a missing member does not take a
  // new pet's value.
  EXPECT_EQ(p.Size, 96);
  EXPECT_EQ(p.Moves, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(p.Defaults, (ActionList{1, 2, 3, 4}));
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 0);
  EXPECT_FALSE(p.Walk || p.Voice || p.Top || p.Sleep || p.Adopted);
  EXPECT_TRUE(p.Clothes.empty() && p.Orders.empty());
  EXPECT_DOUBLE_EQ(p.wait, time + 5);
  EXPECT_EQ(p.last, -2);
  EXPECT_EQ(count(), 2);
}

TEST_F(RosterFile, MembersMatchWithoutRegardToCaseExactNamesFirst) {
  store(R"([{"id":"mochi","SIZE":200,"x":10,"y":20,"walk":true,"suit":4,"moves":[3,2],)"
        R"("clothes":{"mint":2},"ORDERS":{"mint":[5]},"unknown":{"deep":[1.5]}},)"
        R"({"id":"mochi","ID":"mint","Id":"toast"}])");
  // The 1.5 inside "unknown" does no harm, although a fraction in a known member would reject the
  // file.
  read();
  ASSERT_TRUE(roster[0]);
  const Pet& p = *roster[0];
  EXPECT_EQ(p.ID, "mochi");
  EXPECT_EQ(p.Size, 200);
  EXPECT_EQ(p.X, 10);
  EXPECT_EQ(p.Y, 20);
  EXPECT_TRUE(p.Walk);
  EXPECT_EQ(p.Suit, 4);
  EXPECT_EQ(p.Moves, (ActionList{3, 2}));
  EXPECT_EQ(p.Clothes, (std::map<std::string, int64_t>{{"mint", 2}}));
  EXPECT_EQ(p.Orders, (std::map<std::string, ActionList>{{"mint", {5}}}));
  ASSERT_TRUE(roster[1]);
  // ID wins over the id before it and the Id after it, so position does not decide.
  EXPECT_EQ(roster[1]->ID, "mint");
}

TEST_F(RosterFile, ReadRepairsEveryPet) {
  store(R"([{"ID":"toast","Title":"someone","Size":999,"X":5000,"Y":-3,"Edge":9,"Moves":[1,1]}])");
  read();
  const Pet& p = *roster[0];
  EXPECT_EQ(p.Title, "吐司");
  EXPECT_EQ(p.Size, 320);
  // The limit uses the repaired size: 1920 - 320 = 1600.
  EXPECT_EQ(p.X, 1920 - 320);
  EXPECT_EQ(p.Y, 0);
  EXPECT_EQ(p.Edge, 3);
  // A repeated action makes the order invalid, and it falls back to 1 to 4.
  EXPECT_EQ(p.Moves, (ActionList{1, 2, 3, 4}));
}

TEST_F(RosterFile, PetsThatCannotBeShownAreDroppedAndTheRestKeepTheirSlots) {
  // Slot 1 is a custom pet whose cached picture is absent, slot 3 no known pet.
  store(R"([{"ID":"toast","X":7},{"ID":")" + customID + R"(","Hash":"00"},{"ID":"mochi"},)"
        R"({"ID":"bogus"},null,{"ID":"mint"}])");
  read();
  ASSERT_TRUE(roster[0] && roster[2] && roster[5]);
  EXPECT_EQ(roster[0]->X, 7);
  EXPECT_EQ(roster[2]->ID, "mochi");
  EXPECT_EQ(roster[5]->ID, "mint");
  // Dropping a pet leaves a gap; later pets do not move up.
  EXPECT_FALSE(roster[1] || roster[3] || roster[4]);

  // A dropped main pet is replaced by the default one; the others stay where they are.
  roster = {};
  store(R"([{"ID":")" + customID + R"("},null,{"ID":"mochi"}])");
  read();
  EXPECT_EQ(roster[0]->ID, "toast");
  EXPECT_EQ(roster[0]->X, 1680);
  ASSERT_TRUE(roster[2]);
  EXPECT_EQ(roster[2]->ID, "mochi");
  EXPECT_EQ(count(), 2);
}

TEST_F(RosterFile, ASeventhElementIsIgnoredAndGoneAfterTheNextSave) {
  std::string seven = "[";
  // X carries the index, so the ignored seventh pet would show up as X 6.
  for (int i = 0; i < 7; ++i) seven += std::string(i ? "," : "") + R"({"ID":"mochi","X":)" + std::to_string(i) + "}";
  store(seven + "]");
  read();
  EXPECT_EQ(count(), 6);
  EXPECT_EQ(roster[5]->X, 5);
  save();
  auto text = stored();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find(R"("X":6,)"), std::string::npos);
  store(*text);
  read();
  EXPECT_EQ(count(), 6);
}

TEST_F(RosterFile, SavedPetsComeBackWithEveryPersistedField) {
  auto a = place(0, "mint", 300, 400, 250);
  a->Suit = 6;
  a->Edge = 2;
  a->Walk = false;
  a->Sleep = true;
  a->Moves = {8, 3};
  a->Defaults = {2, 1};
  // The keys are out of order and differ in case, to show the sorting on writing.
  a->Clothes = {{"toast", 3}, {"mochi", 1}, {"Mint", 0}};
  a->Orders = {{"toast", {4, 5}}, {"mochi", {6}}, {"mint", {}}};
  place(3, "toast", 10, 20);
  save();

  auto text = stored();
  ASSERT_TRUE(text);
  // Maps are written sorted by key (bytewise: capitals first); an empty remembered order
  // is still an array.
  EXPECT_NE(text->find(R"("Clothes":{"Mint":0,"mochi":1,"toast":3},"Orders":{"mint":[],"mochi":[6],"toast":[4,5]})"),
            std::string::npos)
      << *text;

  // a still owns the saved record, so it can be compared with what comes back.
  roster = {};
  read();
  ASSERT_TRUE(roster[0] && roster[3]);
  const Pet& b = *roster[0];
  EXPECT_EQ(b.ID, "mint");
  EXPECT_EQ(std::tie(b.X, b.Y, b.Size, b.Edge, b.Suit), std::make_tuple(300, 400, 250, 2, 6));
  EXPECT_FALSE(b.Walk);
  EXPECT_TRUE(b.Voice && b.Top && b.Sleep);
  EXPECT_EQ(b.Moves, a->Moves);
  EXPECT_EQ(b.Defaults, a->Defaults);
  EXPECT_EQ(b.Clothes, a->Clothes);
  EXPECT_EQ(b.Orders, a->Orders);
  EXPECT_EQ(roster[3]->ID, "toast");
  EXPECT_FALSE(roster[1] || roster[2] || roster[4] || roster[5]);
}

TEST_F(RosterFile, StringsAreEscapedForSafeEmbedding) {
  Pet p;
  p.ID = std::string(32, 'e');
  // Holds U+2028 and U+2029 as raw bytes, a control character and, as \xFF, a byte that is not
  // valid UTF-8; only that last one fails to come back as it was.
  p.Title = "<b>&\xE2\x80\xA8\xE2\x80\xA9\"\\\n\x01\xFF吐";
  p.Clothes = {{"a<b", 1}};
  std::string text = encodePet(p);
  // The invalid byte becomes U+FFFD, written as its three bytes and not as an escape, just as 吐 is
  // written raw.
  EXPECT_NE(text.find(R"("Title":"\u003cb\u003e\u0026\u2028\u2029\"\\\n\u0001)"
                      "\xEF\xBF\xBD吐\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("Clothes":{"a\u003cb":1})"), std::string::npos) << text;
  // The escapes read back as the original characters.
  auto back = decodePet(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Title, "<b>&\xE2\x80\xA8\xE2\x80\xA9\"\\\n\x01\xEF\xBF\xBD吐");
}

TEST_F(RosterFile, EncodePetWritesTheSeventeenMembersOnly) {
  Pet p;
  p.text = "in memory";
  p.action = 3;
  // An empty Moves or Defaults is written as null, while an empty list within Orders is written as
  // [].
  EXPECT_EQ(encodePet(p),
            R"({"ID":"","Title":"","Hash":"","X":0,"Y":0,"Size":0,"Edge":0,"Suit":0,"Walk":false,)"
            R"("Voice":false,"Top":false,"Sleep":false,"Adopted":false,"Moves":null,"Defaults":null,)"
            R"("Clothes":{},"Orders":{}})");
}

TEST_F(RosterFile, EncodeAndDecodePetRoundTrip) {
  Pet p;
  p.ID = customID;
  p.Title = "定制 <伙伴>";
  p.Hash = std::string(64, 'c');
  p.X = -5;
  // The largest 64-bit value would lose digits if numbers passed through a double. Like the X of
  // -5, it would also be changed by a repair.
  p.Y = INT64_MAX;
  p.Size = 123;
  p.Edge = 1;
  p.Suit = 7;
  p.Walk = p.Top = p.Adopted = true;
  p.Moves = {5, 6, 7};
  p.Defaults = {1};
  p.Clothes = {{"toast", 2}};
  p.Orders = {{"mint", {8}}, {"toast", {}}};
  p.action = 4;
  p.text = "hi";
  p.focus = 9;

  auto q = decodePet(encodePet(p));
  ASSERT_TRUE(q);
  EXPECT_EQ(std::tie(q->ID, q->Title, q->Hash), std::tie(p.ID, p.Title, p.Hash));
  EXPECT_EQ(std::tie(q->X, q->Y, q->Size, q->Edge, q->Suit), std::tie(p.X, p.Y, p.Size, p.Edge, p.Suit));
  EXPECT_EQ(std::tie(q->Walk, q->Voice, q->Top, q->Sleep, q->Adopted),
            std::tie(p.Walk, p.Voice, p.Top, p.Sleep, p.Adopted));
  EXPECT_EQ(q->Moves, p.Moves);
  EXPECT_EQ(q->Defaults, p.Defaults);
  EXPECT_EQ(q->Clothes, p.Clothes);
  EXPECT_EQ(q->Orders, p.Orders);
  // In-memory fields are not carried, and the record is not repaired.
  EXPECT_EQ(q->action, 0);
  EXPECT_EQ(q->text, "");
  EXPECT_EQ(q->focus, 0);
  EXPECT_EQ(q->Size, 123);
  EXPECT_EQ(q->Y, INT64_MAX);
}

TEST_F(RosterFile, DecodePetRefusesAnythingButAPetObject) {
  for (std::string text : {"", "null", "[]", "5", "{", R"({"X":1.5})", R"({"Moves":{}})",
                           R"([{"ID":"mint"}])"})
    EXPECT_FALSE(decodePet(text)) << text;
  // No member is required, and Size stays 0 because decodePet repairs nothing.
  auto empty = decodePet("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Size, 0);
}

TEST_F(RosterFile, AFailedRenameLeavesNoTemporaryFile) {
  fs::create_directory(file());  // team.json cannot be replaced by a file
  auto error = write(file(), "data");
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->empty());
  // The temporary file exists by the time the rename fails, so write has to remove it.
  EXPECT_TRUE(others().empty());
  EXPECT_TRUE(fs::is_directory(file()));

  read();
  save();  // fails silently in the same way
  EXPECT_TRUE(others().empty());
}

TEST_F(RosterFile, WriteGoesThroughDataDirAndReplacesTheTarget) {
  fs::create_directory(dir / "art");
  auto target = dir / "art" / "art-x.png";
  EXPECT_EQ(write(target, "first"), std::nullopt);
  EXPECT_EQ(write(target, "second"), std::nullopt);
  EXPECT_EQ(readFile(target), "second");
  EXPECT_EQ(others(), std::vector<std::string>{"art"});

  // Without its folder no temporary file can be made, and nothing is written.
  dataDir = dir / "gone";
  // The target's own folder exists, so the failure shows that the temporary file is made in
  // dataDir and not beside the target.
  EXPECT_TRUE(write(dir / "elsewhere", "data"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST_F(RosterFile, HeadlessModeReadsButNeverWrites) {
  headless = true;
  read();
  save();
  EXPECT_FALSE(fs::exists(file()));

  store(R"([{"ID":"mochi"}])");
  struct stat before{};
  ASSERT_EQ(stat(file().c_str(), &before), 0);
  roster = {};
  read();
  EXPECT_EQ(roster[0]->ID, "mochi");
  // This would show up in the file if save wrote; the time stamps below would give away even a
  // rewrite with equal bytes.
  roster[0]->X = 99;
  save();
  struct stat after{};
  ASSERT_EQ(stat(file().c_str(), &after), 0);
  EXPECT_EQ(stored(), R"([{"ID":"mochi"}])");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(others().empty());
}

TEST_F(RosterFile, BrokenTextInStringsReadsAsReplacementCharactersAndKeepsTheRoster) {
  // As an editor in a Chinese code page would re-save it: GBK bytes where UTF-8 belongs,
  // and escapes of lone surrogates, in members read, repaired and ignored alike.
  const std::string fffd = "\xEF\xBF\xBD";
  store("[{\"ID\":\"toast\",\"Title\":\"\xC4\xE3\xBA\xC3\"},"
        "{\"ID\":\"mochi\",\"Note\":\"\xFF\\ud800\"},"
        "{\"ID\":\"mint\",\"Clothes\":{\"to\xC4st\":3}},"
        "{\"ID\":\"toast\",\"Orders\":{\"\\udc00mint\":[2]}},"
        "{\"ID\":\"mochi\",\"Title\":\"\\ud83d\\ude00\\ud83d\"},"
        "{\"ID\":\"mint\",\"X\":12}]");
  read();
  EXPECT_EQ(count(), 6);
  EXPECT_EQ(roster[0]->Title, "吐司");
  EXPECT_EQ(roster[2]->Clothes, (std::map<std::string, int64_t>{{"to" + fffd + "st", 3}}));
  EXPECT_EQ(roster[3]->Orders, (std::map<std::string, ActionList>{{fffd + "mint", {2}}}));
  EXPECT_EQ(roster[5]->X, 12);
  save();
  EXPECT_FALSE(fs::exists(dir / "team.json.bad"));
  // What is written reads back to the same bytes.
  const auto first = stored();
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("\"Clothes\":{\"to" + fffd + "st\":3}"), std::string::npos) << *first;
  roster = {};
  read();
  save();
  // U+FFFD is itself valid UTF-8, so a second pass changes nothing more.
  EXPECT_EQ(stored(), first);
}

TEST_F(RosterFile, AnUnreadableFileIsKeptBesideItBeforeTheFirstSave) {
  // The only fault is the text for X in the sixth pet, so saving the default over this file
  // without a copy would lose five sound pets.
  const std::string six = R"([{"ID":"toast"},{"ID":"mochi"},{"ID":"mint"},{"ID":"toast"},{"ID":"mochi"},)"
                          R"({"ID":"mint","X":"seven"}])";
  store(six);
  read();
  expectDefaultAlone();
  EXPECT_FALSE(fs::exists(dir / "team.json.bad"));  // nothing is written before a save
  save();
  EXPECT_EQ(readFile(dir / "team.json.bad"), six);
  EXPECT_EQ(stored(), exampleLine);
  save();  // once kept, later saves leave it alone
  EXPECT_EQ(readFile(dir / "team.json.bad"), six);

  // The newest unreadable file replaces an older one.
  store("[{");
  read();
  save();
  EXPECT_EQ(readFile(dir / "team.json.bad"), "[{");

  // A readable, empty or missing file is not kept; a bare null reads as six empty slots.
  for (const char* text :
       std::initializer_list<const char*>{R"([{"ID":"mint"}])", "null", "", nullptr}) {
    // Removed each round, so that a file found afterwards comes from this round.
    fs::remove(dir / "team.json.bad");
    if (text)
      store(text);
    else
      fs::remove(file());
    read();
    save();
    EXPECT_FALSE(fs::exists(dir / "team.json.bad")) << (text ? text : "no file");
  }
}

TEST_F(RosterFile, AnUnreadableFileThatCannotBeKeptIsNotReplaced) {
  store("[{");
  // A directory under that name blocks the keeping, so save must give up rather than destroy the
  // only copy.
  fs::create_directory(dir / "team.json.bad");
  read();
  save();
  EXPECT_EQ(stored(), "[{");
  // Once it can be kept, the next save goes through.
  fs::remove(dir / "team.json.bad");
  // No read in between: the failed save has not forgotten that the file still needs keeping.
  save();
  EXPECT_EQ(readFile(dir / "team.json.bad"), "[{");
  EXPECT_EQ(stored(), exampleLine);
}

TEST_F(RosterFile, AFileThatCannotEvenBeOpenedIsMovedAside) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
  store(R"([{"ID":"mint"}])");
  // Without read rights the file cannot be copied, but renaming it needs rights on the folder
  // only.
  fs::permissions(file(), fs::perms::none);
  read();
  expectDefaultAlone();
  save();
  // The moved file kept its empty rights, so it needs read permission before the test can look
  // inside.
  fs::permissions(dir / "team.json.bad", fs::perms::owner_read);
  EXPECT_EQ(readFile(dir / "team.json.bad"), R"([{"ID":"mint"}])");
  EXPECT_EQ(stored(), exampleLine);
}

}  // namespace

