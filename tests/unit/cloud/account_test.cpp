#include <filesystem>

#include "cloud/account.h"
#include "cloud/art.h"
#include "base/files.h"
#include "cloud/cloud.h"
#include "cloud/pairing.h"
#include "render/atlas.h"
#include "cloud/state.h"
#include "cloud_fixture.h"
#include "main/team.h"

namespace {

const std::string idA = "0123456789abcdef0123456789abcdef";
const std::string idB = "fedcba9876543210fedcba9876543210";
const std::string idC = "00112233445566778899AABBCCDDEEFF";
const std::string idD = "99999999999999999999999999999999";

Json job(const std::string& id, const std::string& name, const std::string& status = "ready") {
  return {{"id", id}, {"name", name}, {"status", status}};
}

// Starts with one built-in pet in slot 0 and a signed-in session, whose token the tests expect to
// see in the requests.
struct Refresh : CloudTest {
  void SetUp() override {
    CloudTest::SetUp();
    place(0, "toast", 1000, 800);
    signIn("tok");
  }
  void serveMe(const Json& jobs, const Json& adopted) {
    serve("me", {200, Json{{"Jobs", jobs}, {"adopted", adopted}}.dump()});
  }
};

TEST_F(Refresh, OffersOnlyReadyWorksFromBothLists) {
  // Of the six own entries two remain. "Ready" fails because the status is compared exactly,
  // "done" is another status, one ID has 31 digits and one starts with "g".
  serveMe(Json::array({job(idA, "阿橘"), job(idB, "大写", "Ready"), job(idB, "完成", "done"),
                       job(idA.substr(1), "短"), job("g" + idA.substr(1), "非十六进制"),
                       job(idC, "两边都有")}),
          Json::array({job(idC, "两边都有"), job(idB, "未就绪", "queued")}));
  choose(0, "刷新定制和领养作品");
  runTasks();
  // idC is in both lists and is kept twice, once as own and once as adopted; the two lists are not
  // merged.
  ASSERT_EQ(cloudJobs.size(), 3u);
  EXPECT_EQ(cloudJobs[0].ID, idA);
  EXPECT_FALSE(cloudJobs[0].Adopted);
  EXPECT_EQ(cloudJobs[1].ID, idC);
  EXPECT_FALSE(cloudJobs[1].Adopted);
  EXPECT_EQ(cloudJobs[2].ID, idC);
  EXPECT_TRUE(cloudJobs[2].Adopted);
  EXPECT_EQ(roster[0]->text, "可添加作品 3 只");
  EXPECT_EQ(calls("me")[0].token, "tok");

  // The add-pet submenu lists them after the copy command, in order.
  auto items = open(0);
  std::vector<std::string> added;
  for (const auto& e : items)
    if (e.label.starts_with("＋ ")) {
      added.push_back(e.label);
      EXPECT_EQ(e.sub, 1);
    }
  EXPECT_EQ(added, (std::vector<std::string>{"＋ 阿橘", "＋ 两边都有", "＋ 两边都有"}));
  EXPECT_GT(idIn("添加爬宠", "＋ 阿橘"), idIn("添加爬宠", "复制当前伙伴"));
}

TEST_F(Refresh, AnnouncesFailureAndAnEmptyAccount) {
  roster[0]->Voice = false;  // the reports show whatever the voice setting
  serve("me", {500, ""});
  refresh(true);
  runTasks();
  EXPECT_EQ(roster[0]->text, "暂时无法刷新");
  EXPECT_EQ(sessionToken, "tok");

  serveMe(Json::array(), Json::array());
  refresh(true);
  runTasks();
  EXPECT_EQ(roster[0]->text, "可添加作品 0 只");

  // A refresh while one runs is skipped; a quiet one says nothing.
  roster[0]->text.clear();
  refresh(false);
  refresh(false);
  EXPECT_EQ(tasks.size(), 1u);
  runTasks();
  EXPECT_EQ(roster[0]->text, "");
}

TEST_F(Refresh, VanishedWorksLeaveTheDesktopButNeverTheMainPet) {
  Work main = addWork(idA, "主宠");
  Work adopted = addWork(idB, "领养");
  Work own = addWork(idC, "自己的");
  wear(0, main);
  wear(2, adopted, true);
  wear(3, own);
  for (const Work& w : {main, adopted, own}) putFile(fileOf(w.id), w.png);
  serveMe(Json::array(), Json::array());
  refresh(false);
  runTasks();
  EXPECT_EQ(roster[0]->ID, idA);
  EXPECT_FALSE(roster[2]);
  EXPECT_FALSE(roster[3]);
  EXPECT_EQ(fake.hides, (std::vector<int32_t>{2, 3}));
  EXPECT_TRUE(calls("art/" + idC).empty());
  // The roster is saved without them and their cached pictures are deleted.
  ASSERT_TRUE(saved());
  EXPECT_NE(saved()->find(idA), std::string::npos);
  EXPECT_EQ(saved()->find(idB), std::string::npos);
  EXPECT_EQ(saved()->find(idC), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(fileOf(idA)));
  EXPECT_FALSE(std::filesystem::exists(fileOf(idB)));
  EXPECT_FALSE(std::filesystem::exists(fileOf(idC)));
}

TEST_F(Refresh, LongJobListsAskBeforeRemovingOwnWorks) {
  Work main = addWork(idD, "主宠");
  Work adopted = addWork(idB, "领养");
  Work gone = addWork(idC, "已删除");
  Work kept = addWork("abcdefabcdefabcdefabcdefabcdef01", "还在");
  wear(0, main);
  wear(1, adopted, true);
  wear(2, gone);
  wear(3, kept);
  serve("art/" + idC, {404, ""});
  Json many = Json::array();
  for (int k = 0; k < 60; ++k) many.push_back(job(idA, "x", "queued"));
  serveMe(many, Json::array());
  refresh(false);
  runTasks();
  EXPECT_FALSE(roster[1]);  // adopted: gone at once, whatever the list's length
  EXPECT_FALSE(roster[2]);  // the service said 404
  EXPECT_TRUE(roster[3]);   // the service still has it
  EXPECT_EQ(calls("art/" + idC).size(), 1u);
  EXPECT_EQ(calls("art/" + idC)[0].token, "tok");
  EXPECT_EQ(calls("art/" + kept.id).size(), 1u);
  EXPECT_TRUE(calls("art/" + idB).empty());
  EXPECT_TRUE(calls("art/" + idD).empty());  // the main pet is never in question
  EXPECT_EQ(roster[0]->ID, idD);

  // With 59 entries an own work is removed at once.
  many.erase(many.begin());
  serveMe(many, Json::array());
  fake.exchanges.clear();
  refresh(false);
  runTasks();
  EXPECT_FALSE(roster[3]);
  EXPECT_TRUE(calls("art/" + kept.id).empty());
}

TEST_F(Refresh, CheckOldKeepsThePetOnAnythingButA404) {
  Work w = addWork(idC, "作品");
  PetRef p = wear(2, w);
  for (Answer a : {Answer{500, ""}, Answer{401, ""}}) {
    serve("art/" + idC, a);
    checkOld(2, idC, "tok");
    runTasks();
    EXPECT_EQ(roster[2], p);
    EXPECT_EQ(sessionToken, "tok");
  }
  // A 404 that arrives after sign-out changes nothing.
  serve("art/" + idC, {404, ""});
  checkOld(2, idC, "old");
  runTasks();
  EXPECT_EQ(roster[2], p);
  // Nor does one for a slot that meanwhile holds another pet.
  checkOld(2, idC, "tok");
  PetRef other = place(2, "mint", 0, 0);
  runTasks();
  EXPECT_EQ(roster[2], other);

  wear(2, w);
  putFile(fileOf(idC), w.png);
  checkOld(2, idC, "tok");
  runTasks();
  EXPECT_FALSE(roster[2]);
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->find(idC), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(fileOf(idC)));
}

TEST_F(Refresh, AResultForAnEarlierSessionIsDroppedButFreesTheNextRefresh) {
  serveMe(Json::array({job(idA, "阿橘")}), Json::array());
  refresh(false);
  logout(false);
  signIn("tok2");
  runTasks();
  EXPECT_TRUE(cloudJobs.empty());
  refresh(false);
  ASSERT_EQ(tasks.size(), 1u);
  runTasks();
  ASSERT_EQ(cloudJobs.size(), 1u);
  EXPECT_EQ(calls("me").back().token, "tok2");
}

// The same start as for the refresh tests, with answers that name the account's active pet and its
// revision.
struct Sync : CloudTest {
  void SetUp() override {
    CloudTest::SetUp();
    place(0, "toast", 1000, 800);
    signIn("tok");
  }
  void serveSync(const std::string& active, int64_t rev) {
    serve("sync", {200, Json{{"active", active}, {"REV", rev}}.dump()});
  }
};

TEST_F(Sync, FollowsTheAccountOnlyWhenItsRevisionChanges) {
  serveSync("mochi", 4);
  syncActive();
  runTasks();
  EXPECT_EQ(roster[0]->ID, "mochi");
  EXPECT_EQ(syncRev, 4);
  EXPECT_EQ(calls("sync")[0].token, "tok");

  serveSync("mint", 4);  // the same revision: nothing changes
  syncActive();
  runTasks();
  EXPECT_EQ(roster[0]->ID, "mochi");

  // Names the current pet: only the revision is taken; the pet is not changed again
  // (no greeting, its outfit and action kept) and the account is not asked again.
  serveSync("mochi", 5);
  roster[0]->text.clear();
  roster[0]->Suit = 3;
  roster[0]->action = 0;
  const size_t asked = calls("me").size();
  syncActive();
  runTasks();
  EXPECT_EQ(roster[0]->ID, "mochi");
  EXPECT_EQ(syncRev, 5);
  EXPECT_EQ(roster[0]->text, "");
  EXPECT_EQ(roster[0]->Suit, 3);
  EXPECT_EQ(roster[0]->action, 0);
  EXPECT_EQ(calls("me").size(), asked);

  serve("sync", {401, ""});
  syncActive();
  runTasks();
  EXPECT_EQ(sessionToken, "");
  EXPECT_TRUE(calls("logout").empty());
}

TEST_F(Sync, CustomChoiceIsRetriedUntilItsPictureArrives) {
  Work w = addWork(idA, "阿橘");
  serve(w.url, {500, ""});
  serveSync(idA, 7);
  syncActive();
  runTasks();
  EXPECT_EQ(roster[0]->ID, "toast");
  // The revision must stay untaken after the failed download. Had 7 been stored, the next answer
  // with 7 would count as old and the picture would never be tried again.
  EXPECT_EQ(syncRev, -1);
  EXPECT_FALSE(std::filesystem::exists(fileOf(idA)));

  serve(w.url, {200, w.sealed});
  syncActive();
  runTasks();
  EXPECT_EQ(roster[0]->ID, idA);
  EXPECT_EQ(roster[0]->Title, "阿橘");
  EXPECT_EQ(roster[0]->Hash, w.sha);
  ASSERT_TRUE(roster[0]->pic);
  EXPECT_EQ(roster[0]->pic->side, 128);
  EXPECT_EQ(syncRev, 7);
  // The file holds the opened picture, not the sealed bytes that the service delivered.
  EXPECT_EQ(readFile(fileOf(idA)), w.png);
  // One call in total, so the failed first attempt did not start a refresh.
  EXPECT_EQ(calls("me").size(), 1u);  // a refresh follows the change
}

TEST_F(Sync, DownloadsOnlyAChoiceItIsAboutToWear) {
  Work w = addWork(idA, "阿橘");
  syncRev = 7;
  serveSync(idA, 7);  // a revision already applied
  syncActive();
  syncActive();  // one sync at a time
  EXPECT_EQ(tasks.size(), 1u);
  runTasks();
  EXPECT_EQ(roster[0]->ID, "toast");

  wear(0, w);
  serveSync(idA, 8);  // the main pet already wears the choice
  syncActive();
  runTasks();
  EXPECT_EQ(syncRev, 8);
  EXPECT_TRUE(calls("art/" + idA).empty());
  EXPECT_TRUE(calls(w.url).empty());
}

TEST_F(Sync, OnlyTheLatestLocalSwitchIsReported) {
  serve("select", {500, ""});
  choose(0, "糯米 · 垂耳兔", "切换桌宠");
  choose(0, "薄荷 · 小狸猫", "切换桌宠");
  ASSERT_EQ(tasks.size(), 2u);
  roster[0]->text.clear();
  runTasks(1);  // failed, but a newer choice was made meanwhile
  EXPECT_EQ(roster[0]->text, "");
  serve("select", {200, "{}"});
  runTasks(1);
  EXPECT_EQ(roster[0]->text, "");
  EXPECT_EQ(calls("select").back().body, R"({"id":"mint"})");
  EXPECT_EQ(tasks.size(), 1u);  // the sync that takes over the new revision
}

// Plays out a race: a sync is waiting when the user picks another pet, and its late answer must
// not undo that choice.
TEST_F(Sync, LocalSwitchVoidsTheSyncInFlightAndReachesTheService) {
  serveSync("mint", 3);
  syncActive();
  ASSERT_EQ(tasks.size(), 1u);
  serve("select", {200, "{}"});
  choose(0, "糯米 · 垂耳兔", "切换桌宠");
  EXPECT_EQ(roster[0]->ID, "mochi");
  // The waiting sync is still first in the queue, with the request that reports the new choice
  // behind it.
  ASSERT_EQ(tasks.size(), 2u);
  runTasks(1);  // the old sync: dropped
  EXPECT_EQ(roster[0]->ID, "mochi");
  EXPECT_EQ(syncRev, -1);
  // Dropping the answer must still clear the busy flag, otherwise later syncs would be held back.
  EXPECT_FALSE(syncBusy);

  runTasks(1);  // the select
  auto sent = calls("select");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"id":"mochi"})");
  EXPECT_EQ(sent[0].token, "tok");
  // Success starts a sync that takes over the service's new revision.
  serveSync("mochi", 4);
  // This sync was queued by the successful select. Its answer is set before it runs, so it reads
  // revision 4 and not the earlier 3.
  ASSERT_EQ(tasks.size(), 1u);
  runTasks();
  EXPECT_EQ(syncRev, 4);
  EXPECT_EQ(roster[0]->ID, "mochi");
}

TEST_F(Sync, FailedSelectKeepsTheLocalChoice) {
  serve("select", {500, ""});
  choose(0, "薄荷 · 小狸猫", "切换桌宠");
  runTasks();
  EXPECT_EQ(roster[0]->ID, "mint");
  EXPECT_EQ(roster[0]->text, "当前仅本机切换");
  // A sync after the failure could bring back the account's old pet and undo the local choice.
  EXPECT_TRUE(calls("sync").empty());

  // A switch on another pet, or while signed out, tells the service nothing.
  place(1, "toast", 0, 0);
  choose(1, "薄荷 · 小狸猫", "切换桌宠");
  sessionToken.clear();
  choose(0, "吐司 · 柯基", "切换桌宠");
  // Checked once for both switches, since a request from either would still be waiting in the
  // queue.
  EXPECT_TRUE(tasks.empty());
}

}  // namespace
