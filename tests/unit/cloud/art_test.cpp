/*
 * Follows a custom picture from the scripted service to a pet: fetching and opening the sealed
 * file, caching the picture, reading it back with the roster, deleting files no pet needs, and
 * adding a listed work. fetchArt is called directly and returns a result or a fault, while extra
 * only starts a task, so the roster gains nothing before runTasks. Roster, cloudJobs and the
 * served answers are shared state, which makes the order of steps within a test matter.
 */
#include <filesystem>

#include "cloud/art.h"
#include "base/files.h"
#include "cloud/cloud.h"
#include "cloud/pairing.h"
#include "cloud/state.h"
#include "cloud_fixture.h"
#include "main/state.h"
#include "main/team.h"
#include "render/atlas.h"

namespace {

const std::string idA = "0123456789abcdef0123456789abcdef";
const std::string idB = "fedcba9876543210fedcba9876543210";

struct Art : CloudTest {};

TEST_F(Art, FetchDecryptsAndVerifiesAWork) {
  Work w = addWork(idA, "阿橘");
  Result<Asset> art = fetchArt(idA, "tok");
  ASSERT_TRUE(art) << faultText(art.error());
  EXPECT_EQ(art->name, "阿橘");
  EXPECT_EQ(art->hash, w.sha);
  EXPECT_EQ(art->steps, (std::vector<int64_t>{4, 2}));
  EXPECT_FALSE(art->adopted);
  EXPECT_EQ(art->raw, w.png);
  ASSERT_TRUE(art->pic);
  EXPECT_EQ(art->pic->side, 128);
  ASSERT_EQ(fake.exchanges.size(), 2u);
  EXPECT_EQ(calls("art/" + idA)[0].token, "tok");
  // The file host gets no session token, and the download is capped at 8 * 1024 * 1024 bytes.
  EXPECT_EQ(calls(w.url)[0].token, "");
  EXPECT_EQ(calls(w.url)[0].limit, 8388608);

  // Without a token the work is looked up in the community.
  fake.exchanges.clear();
  ASSERT_TRUE(fetchArt(idA, ""));
  EXPECT_EQ(calls("community/" + idA).size(), 1u);
  EXPECT_EQ(calls("community/" + idA)[0].token, "");
}

TEST_F(Art, FetchRefusesAnythingThatDoesNotCheckOut) {
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  struct Case {
    std::string what, id;
    std::function<void(Work&)> spoil;  // changes what the service answers
    Fault fault = errInvalid;
  } cases[] = {
      {"upper-case id, sealed with the lower-case one", upper, [&](Work&) {
         // The file is sealed for the lower-case id and a good work idA is served too, so the case
         // fails if the id is ever folded to lower case.
         Work u = addWork(upper, "u", idA);
       }},
      {"nonce and tag only", idA, [&](Work& w) {
         // This must be the key addWork put in w.key, which stays unchanged; with another one the
         // file would be refused for its tag and not for its empty picture.
         std::string key(32, '\0');
         for (size_t k = 0; k < 32; ++k) key[k] = static_cast<char>(k * 5 + 1);
         // An empty picture leaves 12 bytes of nonce and 16 of tag, 28 in all; the next case cuts
         // a file to 27.
         w.sealed = seal(key, std::string(12, '\1'), idA, "");
         w.sha = sum("");
       }},
      {"file shorter than nonce and tag", idA, [](Work& w) { w.sealed.resize(27); }},
      {"key of 62 digits", idA, [](Work& w) { w.key.resize(62); }},
      {"key of 66 digits", idA, [](Work& w) { w.key += "00"; }},
      {"key not hexadecimal", idA, [](Work& w) { w.key[5] = 'x'; }},
      {"wrong key", idA, [](Work& w) { w.key[0] = w.key[0] == '0' ? '1' : '0'; }},
      {"last byte altered", idA, [](Work& w) { w.sealed.back() ^= 1; }},
      {"hash of another picture", idA, [](Work& w) { w.sha = sum("other"); }},
      {"hash in capitals", idA, [](Work& w) {
         for (char& c : w.sha) c = static_cast<char>(std::toupper(c));
       }},
      {"picture that does not decode", idA, [](Work& w) {
         std::string key(32, '\0');
         for (size_t k = 0; k < 32; ++k) key[k] = static_cast<char>(k * 5 + 1);
         w.sealed = seal(key, std::string(12, '\1'), idA, "not a picture");
         w.sha = sum("not a picture");
       }},
      {"link outside the file host", idA, [](Work& w) {
         w.url = "https://evil.example/a.bin";
       }},
      {"file host answers 404", idA, [](Work& w) { w.url += "-missing"; }},
      {"work is gone", idA, [this](Work&) { serve("art/" + idA, {404, ""}); }, errNotFound},
      {"token revoked", idA, [this](Work&) { serve("art/" + idA, {401, ""}); }, errSession},
      {"id of 31 digits", idA.substr(1), [](Work&) {}},
      {"built-in id", "toast", [](Work&) {}},
  };
  for (auto& c : cases) {
    // Drops the answers of the case before, so that a 404 or 401 served there cannot decide this
    // one.
    standing.clear();
    Work w = addWork(idA, "阿橘");
    c.spoil(w);
    // The changes were made to a local copy of the work, so its reply and file have to be served
    // again. Cases that expect another fault have replaced the reply themselves and must keep
    // theirs.
    if (c.id == idA && c.fault == errInvalid) {
      serve("art/" + idA, {200, artReply(w)});
      if (w.url.find("evil") == std::string::npos && w.url.find("missing") == std::string::npos)
        serve(w.url, {200, w.sealed});
    }
    Result<Asset> art = fetchArt(c.id, "tok");
    ASSERT_FALSE(art) << c.what;
    EXPECT_EQ(art.error(), c.fault) << c.what;
  }
}

TEST_F(Art, CachedPictureBringsTheCustomPetBackUnlessAltered) {
  Work w = addWork(idA, "阿橘");
  place(0, "toast", 1000, 800);
  PetRef p = wear(1, w);
  putFile(fileOf(idA), w.png);
  save();
  // Without this the checks below would pass on the pets still in memory.
  roster = {};
  read();
  ASSERT_TRUE(roster[1]);
  EXPECT_EQ(roster[1]->ID, idA);
  ASSERT_TRUE(roster[1]->pic);
  EXPECT_EQ(roster[1]->pic->side, 128);

  std::string altered = w.png;
  // One flipped bit keeps the length, but the file no longer matches the hash the pet was saved
  // with.
  altered.back() ^= 1;
  putFile(fileOf(idA), altered);
  roster = {};
  read();
  EXPECT_FALSE(roster[1]);
  EXPECT_TRUE(roster[0]);

  EXPECT_FALSE(cachePic(idB, w.sha));  // no file
  // A built-in id never takes a cached picture, even a good one under its name.
  putFile(dir / "art-toast.png", w.png);
  EXPECT_FALSE(cachePic("toast", w.sha));
}

TEST_F(Art, PruneDeletesOnlyCachedPicturesNoPetWears) {
  Work a = addWork(idA, "a");
  Work b = addWork(idB, "b");
  place(0, "toast", 0, 0);
  // Pets wear toast and idA. Of the files below, those for idB and for the empty id have the
  // cached name pattern but no wearer, so they go; the last four lack the art- prefix or the .png
  // suffix and stay.
  wear(2, a);
  for (const std::string& name :
       {"art-" + idA + ".png", "art-" + idB + ".png", std::string("art-toast.png"),
        std::string("art-.png"), std::string("art-1.txt"), std::string("model.json"),
        std::string("photo.png"), std::string("xart-1.png")})
    putFile(dir / name, "x");
  prune();
  EXPECT_TRUE(std::filesystem::exists(fileOf(idA)));
  EXPECT_FALSE(std::filesystem::exists(fileOf(idB)));
  EXPECT_TRUE(std::filesystem::exists(dir / "art-toast.png"));  // the main pet's id
  EXPECT_FALSE(std::filesystem::exists(dir / "art-.png"));
  for (const char* name : {"art-1.txt", "model.json", "photo.png", "xart-1.png"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

  roster[2] = nullptr;
  // The headless modes leave the data directory alone.
  headless = true;
  prune();
  EXPECT_TRUE(std::filesystem::exists(fileOf(idA)));
  headless = false;
  prune();
  EXPECT_FALSE(std::filesystem::exists(fileOf(idA)));
}

// Slot 0 holds the pet whose menu is opened and whose text shows the reports; the session is the
// one a download starts under.
struct Extra : CloudTest {
  void SetUp() override {
    CloudTest::SetUp();
    place(0, "toast", 1000, 800);
    signIn("tok");
  }
};

TEST_F(Extra, ListedWorkBecomesAPicturePet) {
  Work w = addWork(idA, "阿橘");
  cloudJobs = {{idA, "阿橘", "ready", true}};
  choose(0, "＋ 阿橘", "添加爬宠");
  ASSERT_EQ(tasks.size(), 1u);
  runTasks();
  ASSERT_TRUE(roster[1]);
  EXPECT_EQ(roster[1]->ID, idA);
  EXPECT_EQ(roster[1]->Title, "阿橘");
  EXPECT_EQ(roster[1]->Hash, w.sha);
  // For such a work fetchArt reports adopted as false, as the first test shows, so the flag comes
  // from the cloudJobs entry.
  EXPECT_TRUE(roster[1]->Adopted);
  EXPECT_EQ(roster[1]->Defaults, (std::vector<int64_t>{4, 2}));
  ASSERT_TRUE(roster[1]->pic);
  EXPECT_EQ(readFile(fileOf(idA)), w.png);
  ASSERT_TRUE(saved());
  EXPECT_NE(saved()->find(idA), std::string::npos);
  EXPECT_FALSE(extraBusy);
}

TEST_F(Extra, BusyOrFullRefusesAndFailureIsSaid) {
  roster[0]->Voice = false;  // the reports show whatever the voice setting
  addWork(idA, "阿橘");
  Job job{idA, "阿橘", "ready", false};
  cloudJobs = {job};
  extra(job);
  extra(job);
  EXPECT_EQ(tasks.size(), 1u);
  // The first download is still waiting, so the second call is turned away with the words also
  // used for a full roster.
  EXPECT_EQ(roster[0]->text, "请先腾出位置");
  runTasks();

  for (size_t i = 2; i < 6; ++i) place(i, "mint", 0, 0);
  roster[0]->text.clear();
  extra(job);
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(roster[0]->text, "请先腾出位置");

  roster[5] = nullptr;
  serve("art/" + idA, {500, ""});
  extra(job);
  runTasks();
  EXPECT_EQ(roster[0]->text, "暂时无法加载作品");
  EXPECT_FALSE(roster[5]);
}

TEST_F(Extra, DownloadEndingAfterSignOutOrUnlistingIsDropped) {
  addWork(idA, "阿橘");
  Job job{idA, "阿橘", "ready", false};
  cloudJobs = {job};
  extra(job);
  logout(false);
  runTasks();
  EXPECT_FALSE(roster[1]);
  EXPECT_FALSE(std::filesystem::exists(fileOf(idA)));

  signIn("tok");
  cloudJobs = {job};
  extra(job);
  // The session is unchanged here, so the missing list entry alone has to stop the download.
  cloudJobs.clear();
  runTasks();
  EXPECT_FALSE(roster[1]);
  EXPECT_EQ(roster[0]->text, "账号已断开");  // nothing new was said

  // Signed in again, with the work listed again: the old download is still dropped.
  extra(job);
  logout(false);
  signIn("tok2");
  // A session and a list entry are both present again, so only the session it started under tells
  // the old download apart.
  cloudJobs = {job};
  runTasks();
  EXPECT_FALSE(roster[1]);
  EXPECT_FALSE(std::filesystem::exists(fileOf(idA)));
}

}  // namespace
