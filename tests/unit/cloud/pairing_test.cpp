/*
 * Exercises signing in by pairing code, signing out and cloud start-up on the CloudTest fixture,
 * with a fake standing in for the service, the opened pages and the stored token. A menu choice or
 * a start call queues work in tasks, runTasks runs it, and the results show on the pets and in the
 * session state, so tests check both before and after a run. Replies are scripted per endpoint
 * beforehand: serve sets the standing answer, once queues answers used up first. Tests that must
 * act while a task is waiting hold it with gate and do their part from onDrain.
 */
#include <filesystem>
#include <atomic>
#include <thread>

#include "cloud/account.h"
#include "cloud/art.h"
#include "cloud/pack.h"
#include "cloud/update.h"
#include "render/tuning.h"
#include "cloud/cloud.h"
#include "cloud/pairing.h"
#include "cloud/periodic.h"
#include "cloud/state.h"
#include "main/clock.h"
#include "cloud_fixture.h"
#include "main/team.h"
#include "main/ui_queue.h"

namespace {

const std::string origin(serviceOrigin);

// Pets stand in slots 0 and 1, and the tests pair mostly from slot 1. That way a message that
// lands on the wrong pet shows up as text on main.
struct Pairing : CloudTest {
  PetRef main, other;
  void SetUp() override {
    CloudTest::SetUp();
    main = place(0, "toast", 1000, 800);
    other = place(1, "mochi", 200, 800);
  }
  void startReply(const std::string& body) { serve("device/start", {200, body}); }
};

// Follows one successful pairing from the menu choice to the signed-in menu. The start reply
// spells its keys "code" and "SECRET" and the polls use "token" and "Token", so the run also
// depends on keys being matched without regard to case.
TEST_F(Pairing, ApprovedCodeSignsInAndStartsSyncAndRefresh) {
  startReply(R"({"code": "ABCDEF0123", "SECRET": "s3"})");
  // An empty token means not approved yet: the first poll leaves the task waiting and the second
  // one ends it.
  once("device/poll", {200, R"({"token": ""})"});
  once("device/poll", {200, R"({"Token": "tok-1"})"});
  choose(1, "连接网页账号");
  // The flag is set by the menu choice itself, before the queued task has run, so the menu can
  // offer the cancel item at once.
  EXPECT_TRUE(pairingActive);
  open(1);
  EXPECT_TRUE(has("取消网页授权"));
  EXPECT_FALSE(has("连接网页账号"));

  ASSERT_EQ(tasks.size(), 1u);
  // Runs the pairing task alone. The two tasks that a successful sign-in queues must still be
  // waiting when they are counted below.
  runTasks(1);
  auto start = calls("device/start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].body, R"({"platform":"Windows"})");
  EXPECT_EQ(start[0].token, "");
  auto polls = calls("device/poll");
  ASSERT_EQ(polls.size(), 2u);
  for (const auto& p : polls) {
    EXPECT_EQ(p.body, R"({"secret":"s3"})");
    EXPECT_EQ(p.token, "");
  }
  // There is one sleep of 3 seconds before each poll, the first included, so two polls give two
  // sleeps.
  EXPECT_EQ(sleeps, (std::vector<double>{3, 3}));
  EXPECT_EQ(fake.opened, (std::vector<std::string>{origin + "/?pair=ABCDEF0123"}));

  EXPECT_EQ(sessionToken, "tok-1");
  EXPECT_EQ(fake.token, "tok-1");
  EXPECT_FALSE(pairingActive);
  EXPECT_EQ(syncRev, -1);
  EXPECT_EQ(other->text, "已连接绒绒湾");
  EXPECT_EQ(other->action, 5);
  // Only the pet that started the pairing speaks; the one in slot 0 stays silent.
  EXPECT_EQ(main->text, "");

  // The sync and the refresh are on their way; then the menu offers the signed-in items.
  EXPECT_EQ(tasks.size(), 2u);
  runTasks();
  EXPECT_EQ(calls("sync").size(), 1u);
  EXPECT_EQ(calls("me").size(), 1u);
  EXPECT_EQ(calls("me")[0].token, "tok-1");
  open(0);
  EXPECT_TRUE(has("刷新定制和领养作品"));
  EXPECT_TRUE(has("退出账号"));
  EXPECT_FALSE(has("连接网页账号"));
  EXPECT_FALSE(has("取消网页授权"));
}

// The first sleep of the pairing task lasts until the test opens this gate.
std::atomic<bool> gate = false;
// Ignores the requested time and spins until gate is true. The gate must be opened from a
// different thread than the one sleeping, or the wait would not end.
void sleepUntilGate(double) {
  while (!gate) std::this_thread::yield();
}

TEST_F(Pairing, CodeStaysUpSeventeenSecondsUntilCancelled) {
  // Lower-case hexadecimal digits are accepted too, and the code is shown exactly as it was
  // received.
  startReply(R"({"Code": "abcdef0123", "Secret": "s"})");
  serve("device/poll", {200, "{}"});
  pair(other);
  double until = 0, wait = 0;
  // Tests share gate and leave it open, so it has to be closed again before the task can reach its
  // first sleep.
  gate = false;
  setSleeper(sleepUntilGate);
  // While the task sleeps, the code is up: cancel the pairing then.
  onDrain = [&] {
    // Checking gate as well makes this branch run once: opening the gate at its end shuts out
    // later drains, even though the text stays the same.
    if (!gate && other->text == "请核对：abcdef0123") {
      until = other->until;
      wait = other->wait;
      EXPECT_EQ(other->action, 1);
      choose(1, "取消网页授权");
      gate = true;
    }
  };
  runTasks(1);
  // Both times are measured from the clock at the moment the code appeared. The wait ends one
  // second after the text does, at 18 against 17.
  EXPECT_EQ(until, time + 17);
  EXPECT_EQ(wait, time + 18);
  // The cancelled task ends at its next poll, and its closing step says nothing.
  EXPECT_TRUE(calls("device/poll").empty());
  EXPECT_FALSE(pairingActive);
  // Cancelling does not wipe the code from the pet; the text is left to run out by itself.
  EXPECT_EQ(other->text, "请核对：abcdef0123");
  EXPECT_EQ(sessionToken, "");
  open(1);
  EXPECT_TRUE(has("连接网页账号"));
}

// The service holds each poll until the test opens the gate, so that the test can act
// while the answer is on its way.
std::atomic<bool> polled = false;
// Wraps the current handler so that polls block until gate opens, while other calls pass straight
// through. The old handler is captured by value because fake.onHTTPS is overwritten here; a
// reference to it would make the wrapper call itself. Setting polled before the spin lets onDrain
// recognise the moment when a poll has gone out and its answer has not come back.
void holdPolls() {
  polled = false;
  gate = false;
  auto service = fake.onHTTPS;
  fake.onHTTPS = [service](const std::string& url, const std::string& token,
                           const std::string& body, std::string& reply) {
    if (url.ends_with("/device/poll")) {
      polled = true;
      while (!gate) std::this_thread::yield();
    }
    return service(url, token, body, reply);
  };
}

TEST_F(Pairing, ItsMessagesShowWhateverTheVoiceSetting) {
  other->Voice = false;
  // Ten characters long, but G to J are not hexadecimal digits, so this pairing fails and produces
  // the failure message with Voice switched off.
  serve("device/start", {200, R"({"Code": "ABCDEFGHIJ", "Secret": "s"})"});
  pair(other);
  runTasks();
  EXPECT_EQ(other->text, "授权未完成，请重试");

  startReply(R"({"Code": "ABCDEF0123", "Secret": "s"})");
  serve("device/poll", {200, R"({"Token": "tok-1"})"});
  holdPolls();
  std::string shown;
  onDrain = [&] {
    if (polled && !gate) {
      // The text is copied while the poll is held, because the success message replaces the code
      // as soon as the answer is handled.
      shown = other->text;
      gate = true;
    }
  };
  pair(other);
  runTasks(1);
  EXPECT_EQ(shown, "请核对：ABCDEF0123");
  EXPECT_EQ(other->text, "已连接绒绒湾");
  EXPECT_EQ(sessionToken, "tok-1");

  roster[0]->Voice = false;
  choose(0, "退出账号");
  EXPECT_EQ(roster[0]->text, "账号已断开");
}

TEST_F(Pairing, ATokenArrivingAfterACancelIsDropped) {
  startReply(R"({"Code": "ABCDEF0123", "Secret": "s"})");
  serve("device/poll", {200, R"({"Token": "late"})"});
  holdPolls();
  // The user cancels while the approving poll is on its way.
  onDrain = [&] {
    if (polled && !gate) {
      choose(1, "取消网页授权");
      gate = true;
    }
  };
  pair(other);
  runTasks(1);
  // The poll did go out and brought back a valid token, so it is the check made after the answer
  // that keeps the token from being used.
  EXPECT_EQ(calls("device/poll").size(), 1u);
  EXPECT_EQ(sessionToken, "");
  EXPECT_FALSE(fake.token);
  EXPECT_FALSE(pairingActive);
  EXPECT_NE(other->text, "已连接绒绒湾");
  EXPECT_TRUE(tasks.empty());  // no sync, no refresh
}

TEST_F(Pairing, SigningOutMeanwhileVoidsThePairing) {
  startReply(R"({"Code": "ABCDEF0123", "Secret": "s"})");
  serve("device/poll", {200, R"({"Token": "late"})"});
  // The pairing is only queued when logout runs. The task then starts with a session that has
  // already been replaced.
  pair(other);
  logout(false);
  EXPECT_FALSE(pairingActive);
  runTasks();
  // Its code, its poll and its closing step all find a newer session.
  EXPECT_TRUE(fake.opened.empty());
  EXPECT_TRUE(calls("device/poll").empty());
  EXPECT_EQ(sessionToken, "");
  EXPECT_EQ(other->text, "");
  open(1);
  EXPECT_TRUE(has("连接网页账号"));
}

// The second call is ignored while a pairing is active, whichever pet it comes from, so two tasks
// never poll side by side.
TEST_F(Pairing, StartingTwiceRunsOnePairing) {
  pair(other);
  pair(main);
  EXPECT_EQ(tasks.size(), 1u);
}

// Two tasks are queued, the first of them already cancelled. Its closing step must not clear
// pairingActive, because the flag now belongs to the second pairing, which could otherwise no
// longer finish.
TEST_F(Pairing, LateClosingStepOfACancelledPairingLeavesTheNewOneAlone) {
  startReply(R"({"Code": "ABCDEF0123", "Secret": "s"})");
  serve("device/poll", {200, "{}"});
  pair(other);
  cancelPairing();
  pair(other);
  ASSERT_EQ(tasks.size(), 2u);
  runTasks(1);  // the first: its code, poll and closing step are all stale
  EXPECT_TRUE(pairingActive);
  EXPECT_TRUE(fake.opened.empty());
  EXPECT_EQ(other->text, "");
  EXPECT_TRUE(calls("device/poll").empty());

  // The standing answer changes between the two runs, so only the second task can receive this
  // token.
  serve("device/poll", {200, R"({"Token": "t2"})"});
  runTasks(1);
  EXPECT_EQ(fake.opened.size(), 1u);
  EXPECT_EQ(sessionToken, "t2");
  EXPECT_FALSE(pairingActive);
}

// A usable code is a JSON string of exactly ten hexadecimal digits. The cases miss that by length,
// by alphabet or by type, and the last one has no reply to read at all.
TEST_F(Pairing, BadCodeOrFailedStartEndsWithoutShowingACode) {
  struct Case {
    std::string what;
    Answer start;
  } cases[] = {
      {"nine digits", {200, R"({"Code": "ABCDEF012", "Secret": "s"})"}},
      {"eleven digits", {200, R"({"Code": "ABCDEF01234", "Secret": "s"})"}},
      {"not hexadecimal", {200, R"({"Code": "ABCDEFGHIJ", "Secret": "s"})"}},
      {"code of the wrong type", {200, R"({"Code": 1234567890, "Secret": "s"})"}},
      {"server error", {500, ""}},
  };
  for (const auto& c : cases) {
    // The records and the pet's text carry over from one case to the next. Without clearing them,
    // a case could pass on the message left by the one before.
    fake.opened.clear();
    fake.exchanges.clear();
    other->text.clear();
    serve("device/start", c.start);
    pair(other);
    runTasks();
    EXPECT_FALSE(pairingActive) << c.what;
    EXPECT_TRUE(fake.opened.empty()) << c.what;
    EXPECT_TRUE(calls("device/poll").empty()) << c.what;
    EXPECT_EQ(other->text, "授权未完成，请重试") << c.what;
    EXPECT_EQ(sessionToken, "") << c.what;
  }
}

TEST_F(Pairing, FailedPollEndsAtOnceAndUnapprovedEndsAfterAHundred) {
  startReply(R"({"Code": "ABCDEF0123", "Secret": "s"})");
  once("device/poll", {200, "{}"});
  once("device/poll", {404, ""});
  // This token would be handed out on a third poll. It is there to show that the 404 on the second
  // one ended the pairing instead of being retried.
  serve("device/poll", {200, R"({"Token": "never"})"});
  pair(other);
  runTasks();
  EXPECT_EQ(calls("device/poll").size(), 2u);
  EXPECT_EQ(other->text, "授权未完成，请重试");
  EXPECT_EQ(sessionToken, "");

  fake.exchanges.clear();
  sleeps.clear();
  // Replaces the standing answer with one that never approves. The task gives up after 100 polls,
  // which at 3 seconds each is 300 seconds of waiting.
  serve("device/poll", {200, R"({"Token": ""})"});
  pair(other);
  runTasks();
  EXPECT_EQ(calls("device/poll").size(), 100u);
  EXPECT_EQ(sleeps.size(), 100u);
  EXPECT_FALSE(pairingActive);
  EXPECT_EQ(other->text, "授权未完成，请重试");
}

struct SignOut : CloudTest {};

// Covers three kinds of slot: a custom pet in slot 0 turns back into "toast", the built-in pet in
// slot 1 stays the very same object, and the custom pet in slot 3 is removed and its window
// hidden.
TEST_F(SignOut, TakesCustomPetsOffAndTellsTheService) {
  Work a = addWork("0123456789abcdef0123456789abcdef", "阿橘");
  Work b = addWork("fedcba9876543210fedcba9876543210", "小白");
  signIn("tok");
  wear(0, a);
  PetRef built = place(1, "mint", 300, 300);
  wear(3, b);
  cloudJobs = {{a.id, "阿橘", "ready", false}};
  for (const Work& w : {a, b}) putFile(fileOf(w.id), w.png);
  // These two files belong to no work, so clearing the cached pictures must leave them alone.
  putFile(dir / "art-notes.txt", "x");
  putFile(dir / "picture.png", "x");

  choose(0, "退出账号");
  EXPECT_EQ(sessionToken, "");
  EXPECT_FALSE(fake.token);
  EXPECT_TRUE(cloudJobs.empty());
  EXPECT_EQ(roster[0]->ID, "toast");
  EXPECT_EQ(roster[0]->text, "账号已断开");
  EXPECT_EQ(roster[1], built);
  EXPECT_FALSE(roster[3]);
  EXPECT_EQ(fake.hides, (std::vector<int32_t>{3}));
  EXPECT_FALSE(std::filesystem::exists(fileOf(a.id)));
  EXPECT_FALSE(std::filesystem::exists(fileOf(b.id)));
  EXPECT_TRUE(std::filesystem::exists(dir / "art-notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "picture.png"));

  // The local sign-out was complete before this point. The logout call goes out afterwards and
  // still carries "tok", so the token has to be kept for it before sessionToken is cleared.
  runTasks();
  auto out = calls("logout");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].token, "tok");
  EXPECT_EQ(out[0].body, "{}");
  open(0);
  EXPECT_TRUE(has("连接网页账号"));

  // The saved roster holds the same.
  roster = {};
  read();
  EXPECT_EQ(roster[0]->ID, "toast");
  EXPECT_EQ(roster[1]->ID, "mint");
  EXPECT_EQ(count(), 2);
}

// A 401 to a call made with a token means the session is gone. The service has already dropped the
// token, so there is nothing left to log out from.
TEST_F(SignOut, RevokedTokenSignsOutWithoutALogoutCall) {
  Work w = addWork("0123456789abcdef0123456789abcdef", "阿橘");
  place(0, "toast", 0, 0);
  wear(2, w);
  putFile(fileOf(w.id), w.png);
  signIn("tok");
  serve("me", {401, ""});
  refresh(false);
  runTasks();
  EXPECT_EQ(sessionToken, "");
  EXPECT_EQ(roster[0]->text, "账号已断开");
  EXPECT_TRUE(calls("logout").empty());
  EXPECT_TRUE(tasks.empty());
  // The custom pet is gone from the desktop, the saved roster and the cache.
  EXPECT_FALSE(roster[2]);
  // Stops the test here if nothing was saved, since the next line dereferences the result.
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->find(w.id), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(fileOf(w.id)));
}

struct Start : CloudTest {};

TEST_F(Start, StoredTokenWearsThePackThenStartsCatalogueRefreshSyncAndUpdateCheck) {
  // The pack has to be on disk before startCloud, which applies it without a request: Coat is 255
  // while the list of exchanges is still empty.
  putFile(dir / "model.json",
          R"({"Version":1,"Pets":[{"ID":"toast","Coat":255},{"ID":"mochi"},{"ID":"mint"}]})");
  place(0, "toast", 0, 0);
  fake.token = "stored";
  startCloud();
  EXPECT_EQ(sessionToken, "stored");
  EXPECT_EQ(tunings[0].Coat, 255);  // before any network access
  EXPECT_TRUE(fake.exchanges.empty());
  EXPECT_TRUE(updateBusy);
  EXPECT_EQ(tasks.size(), 5u);  // catalogue, refresh, sync, update check, periodic task
  // Runs four of the five tasks. The periodic one loops without end and would hang the test.
  runTasks(4);
  EXPECT_EQ(calls("catalog").size(), 1u);
  EXPECT_EQ(calls("me").size(), 1u);
  EXPECT_EQ(calls("sync").size(), 1u);
  EXPECT_EQ(calls("sync")[0].token, "stored");
  EXPECT_FALSE(updateBusy);
}

TEST_F(Start, WithoutATokenOnlyTheCatalogueTheUpdateCheckAndThePeriodicTaskStart) {
  place(0, "toast", 0, 0);
  startCloud();
  EXPECT_EQ(sessionToken, "");
  EXPECT_EQ(tasks.size(), 3u);
  runTasks(2);
  EXPECT_EQ(calls("catalog").size(), 1u);
  EXPECT_TRUE(calls("me").empty());
  EXPECT_FALSE(updateBusy);
  EXPECT_EQ(roster[0]->text, "");  // the automatic check that fails says nothing
}

// The periodic task never ends by itself: its third sleep ends it here.
struct EndOfTask {};
// The sleep is recorded before the throw, so the third one is in the list even though its turn
// never happens.
void sleepTwoTurns(double seconds) {
  CloudTest::sleeps.push_back(seconds);
  if (CloudTest::sleeps.size() == 3) throw EndOfTask{};
}

TEST_F(Start, ThePeriodicTaskSleepsThreeAndAHalfSecondsBeforeEachTurn) {
  place(0, "toast", 0, 0);
  signIn("tok");
  setSleeper(sleepTwoTurns);
  startPeriodic();
  ASSERT_EQ(tasks.size(), 1u);
  // The task is taken out and called directly, so that the exception reaches EXPECT_THROW.
  std::function<void()> task = nextTask();
  EXPECT_THROW(task(), EndOfTask);
  EXPECT_EQ(sleeps, (std::vector<double>{3.5, 3.5, 3.5}));
  EXPECT_EQ(uiQueue().size(), 2u);  // turns 1 and 2 each posted a sync
}

// The turn numbers sit on and next to the multiples. Turn 1000 is no multiple of 9, so it gives
// sync and catalogue; 6000 gives sync, catalogue and update; 9000 gives sync, refresh and
// catalogue.
TEST_F(Start, PeriodicTurnsSyncRefreshCatalogueAndUpdateCheckOnTheirSchedule) {
  place(0, "toast", 0, 0);
  signIn("tok");
  struct Turn {
    int64_t n;
    size_t tasks;  // sync, then refresh every 9th, catalogue every 1000th, update every 6000th
  };
  for (Turn t : {Turn{1, 1}, Turn{8, 1}, Turn{9, 2}, Turn{18, 2}, Turn{1000, 2},
                 Turn{5999, 1}, Turn{6000, 3}, Turn{9000, 3}}) {
    periodicTurn(t.n);
    // A turn only posts to the UI queue. Draining it is what creates the tasks counted on the next
    // line.
    uiQueue().drain();
    EXPECT_EQ(tasks.size(), t.tasks) << t.n;
    EXPECT_EQ(updateBusy, t.n % 6000 == 0) << t.n;
    runTasks();
    EXPECT_FALSE(updateBusy) << t.n;
  }
  EXPECT_EQ(calls("sync").size(), 8u);
  // Refreshes come from turns 9, 18 and 9000, and catalogue calls from turns 1000, 6000 and 9000.
  EXPECT_EQ(calls("me").size(), 3u);
  EXPECT_EQ(calls("catalog").size(), 3u);
}

}  // namespace
