/*
 * Drives the core one toviTick at a time and checks what a tick does: run queued closures, save
 * and re-read the screen, send reminders, end focus and speech, move patrolling pets and present
 * frames. Each test sets shared globals such as time, roster, lastSave and nextRemind, calls
 * toviTick, then reads the pets and what the fake shell recorded. Time moves only when a test
 * assigns it, so limits can be tried on both sides. The values in draws stand in for random
 * numbers and are used up in order.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core_fixture.h"
#include "main/state.h"
#include "main/ui_queue.h"
#include "native/tovi.h"

using Tick = CoreTest;

TEST_F(Tick, DrainRunsClosuresPostedDuringTheDrain) {
  std::vector<int> ran;
  // The same thread posts and later drains, so all 64 closures must fit in the queue; a post that
  // had to wait here would never return.
  for (int i = 0; i < 64; ++i)
    uiQueue().post([&ran, i] {
      ran.push_back(i);
      // Posted from inside the drain, this lands behind closures 1 to 63 and so runs last, as
      // entry 64, within the same tick.
      if (i == 0) uiQueue().post([&ran] { ran.push_back(64); });
    });
  toviTick();
  ASSERT_EQ(ran.size(), 65u);
  for (int i = 0; i < 65; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_EQ(uiQueue().size(), 0u);
}

TEST_F(Tick, AFullQueueBlocksThePosterUntilTheUiThreadMakesRoom) {
  std::vector<int> ran;
  std::atomic<int> posted{0};
  std::thread poster([&ran, &posted] {
    for (int i = 0; i < 100; ++i) {
      uiQueue().post([&ran, i] { ran.push_back(i); });
      // Counts posts that have returned. It is atomic because both threads use it, whereas ran is
      // touched by the draining thread alone until the join.
      ++posted;
    }
  });
  while (uiQueue().size() < UiQueue::capacity) std::this_thread::yield();
  // Given time, a poster that did not wait would go on past the full queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The poster is now stuck inside its next post, which has not returned and so is not counted.
  EXPECT_EQ(posted, static_cast<int>(UiQueue::capacity));
  EXPECT_EQ(uiQueue().size(), UiQueue::capacity);
  while (ran.size() < 100) uiQueue().drain();
  // Joining has to come after the drains: a poster still waiting for room would never finish.
  poster.join();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST_F(Tick, PeriodicDutiesRunWhenMoreThanThirtySecondsHavePassed) {
  // The tick at 30 does neither duty and the tick at 30.01 does both, so the interval must be
  // exceeded, not just reached.
  time = 30;
  toviTick();
  EXPECT_EQ(fake.screens, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "team.json"));
  time = 30.01;
  fake.screenW = 1366;
  toviTick();
  EXPECT_TRUE(std::filesystem::exists(dir / "team.json"));
  EXPECT_EQ(fake.screens, 1);
  EXPECT_EQ(screenW, 1366);
  EXPECT_DOUBLE_EQ(lastSave, 30.01);
}

TEST_F(Tick, ReminderPicksAPetAndOneOfItsActions) {
  // Setting lastSave to the current time, here and in the tests below, keeps the periodic save and
  // screen query out of the tick.
  lastSave = time;
  auto a = place(0, "toast", 0, 864);
  auto b = place(1, "mint", 300, 864);
  b->Moves = {5, 6, 7};
  a->Sleep = true;  // not a candidate
  nextRemind = time;
  // 0.5 puts the next reminder 28 + 10.5 = 38.5 s ahead. 0.4 of three entries is 1.2, cut to index
  // 1, which is action 6 in b's Moves.
  draws = {0.5, 0.0, 0.4};  // next reminder, candidate (only b), entry 1 of 3
  toviTick();
  EXPECT_DOUBLE_EQ(nextRemind, time + 28 + 21 * 0.5);
  EXPECT_EQ(b->text, "起来走走，喝口水吧～");
  EXPECT_EQ(b->action, 6);
  EXPECT_TRUE(a->text.empty());
}

TEST_F(Tick, ReminderPassesOverHeldAndFocusedPetsAndRespectsVoice) {
  lastSave = time;
  auto held = place(0, "toast", 0, 864);
  auto focused = place(1, "mochi", 300, 864);
  auto quiet = place(2, "mint", 600, 864);
  held->down = true;
  focused->focus = time + 100;
  quiet->Voice = false;
  quiet->Moves = {7, 8};
  nextRemind = time;
  // A draw of 0 takes the first candidate, so slot 0 or 1 would be chosen if held or focused pets
  // counted.
  draws = {0.0, 0.0, 0.0};  // the first candidate and its first action
  toviTick();
  EXPECT_EQ(held->action, 0);
  EXPECT_EQ(focused->action, 0);
  EXPECT_EQ(quiet->action, 7);
  EXPECT_TRUE(quiet->text.empty());  // not forced: a quiet pet only moves
}

TEST_F(Tick, ReminderWhileEveryPetNapsSpeaksNowhereButReschedules) {
  lastSave = time;
  auto a = place(0, "toast", 0, 864);
  a->Sleep = true;
  nextRemind = time - 1;
  // One draw is enough: the next time is drawn even though no pet can be picked.
  draws = {0.0};
  toviTick();
  EXPECT_TRUE(a->text.empty());
  EXPECT_EQ(a->action, 0);
  EXPECT_DOUBLE_EQ(nextRemind, time + 28);
}

TEST_F(Tick, NoRemindersInHeadlessMode) {
  headless = true;
  lastSave = time;
  auto a = place(0, "toast", 0, 864);
  nextRemind = time - 1;
  toviTick();
  EXPECT_TRUE(a->text.empty());
  // The overdue time stays as it was, so headless mode skips the rescheduling along with the
  // speech.
  EXPECT_DOUBLE_EQ(nextRemind, time - 1);
}

TEST_F(Tick, FocusEndsAtItsTimeAndSpeechExpiresAfterIt) {
  lastSave = time;
  auto p = place(0, "toast", 0, 864);
  p->Voice = false;  // the focus line is forced
  // A focus time equal to the current time already counts as over, unlike a line, which is still
  // shown at its until.
  p->focus = time;
  toviTick();
  EXPECT_EQ(p->focus, 0);
  EXPECT_EQ(p->text, "专注结束，伸个懒腰吧！");
  EXPECT_EQ(p->action, 3);

  p->until = time;
  toviTick();
  EXPECT_FALSE(p->text.empty());  // until == t is still shown
  const size_t shown = fake.shows.size();
  // Only a millisecond passes, far less than any frame interval, so the new frame can come only
  // from the line being cleared.
  time += 0.001;
  toviTick();
  EXPECT_TRUE(p->text.empty());
  // The bubble goes at once: a frame without the line is presented in the same tick.
  ASSERT_EQ(fake.shows.size(), shown + 1);
  EXPECT_EQ(fake.shows.back().text, "");
}

TEST_F(Tick, FrameSizesFollowThePetSize) {
  lastSave = time;
  struct Case {
    int64_t size, pets;
    bool walking;
    int32_t side, src;
  } cases[] = {{320, 1, false, 480, 840}, {320, 3, true, 480, 720}, {320, 2, true, 480, 840},
               {176, 1, false, 264, 528}, {96, 1, false, 144, 288}};
  for (const auto& c : cases) {
    roster = {};
    fake.shows.clear();
    auto p = place(0, "toast", 0, 0, c.size);
    p->Walk = c.walking;
    p->wait = 0;
    // Puts the last frame far in the past so that this tick is sure to present one.
    p->last = -2;
    for (int i = 1; i < c.pets; ++i) place(i, "mint", 0, 0)->Walk = false;
    toviTick();
    ASSERT_FALSE(fake.shows.empty());
    EXPECT_EQ(fake.shows[0].side, c.side) << c.size;
    EXPECT_EQ(fake.shows[0].src, c.src) << c.size << " " << c.pets;
  }
}

TEST_F(Tick, ShowCarriesThePetAndItsBubble) {
  lastSave = time;
  auto p = place(2, "toast", 10, 54);
  p->Walk = false;
  p->Top = false;
  p->say("你好", 0, true);
  toviTick();
  ASSERT_EQ(fake.shows.size(), 1u);
  const auto& s = fake.shows[0];
  EXPECT_EQ(s.slot, 2);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 54);
  EXPECT_EQ(s.size, 176);
  EXPECT_EQ(s.topmost, 0);
  EXPECT_EQ(s.text, "你好");
  EXPECT_EQ(s.below, 1);
  // One pixel decides the flag: with the same size and line it is 1 at Y 54 and 0 at Y 55.
  p->Y = 55;
  p->last = -2;
  toviTick();
  EXPECT_EQ(fake.shows.back().below, 0);
}

TEST_F(Tick, FrameIntervalsByState) {
  lastSave = time;
  auto p = place(0, "toast", 0, 864);
  p->Walk = false;
  toviTick();
  ASSERT_EQ(fake.shows.size(), 1u);
  time += 0.15;
  toviTick();
  EXPECT_EQ(fake.shows.size(), 1u);  // idle: every 0.16 s
  time += 0.011;
  toviTick();
  EXPECT_EQ(fake.shows.size(), 2u);

  // An empty line with action 1 starts the action without a bubble, so only the action can shorten
  // the interval.
  p->say("", 1, false);  // mid-action: every tick for 0.82 s
  const double start = time;
  toviTick();
  size_t shown = fake.shows.size();
  // Runs 21 steps, the last at start + 0.798; one more would reach 0.836 and pass the end of the
  // action.
  while (time + 0.038 - start < 0.82) {
    time += 0.038;
    toviTick();
    EXPECT_EQ(fake.shows.size(), ++shown);
  }
  const double lastFrame = time;
  time = start + 0.83;  // the action is over: back to the idle interval
  toviTick();
  time = lastFrame + 0.159;
  toviTick();
  EXPECT_EQ(fake.shows.size(), shown);
  time = lastFrame + 0.161;
  toviTick();
  EXPECT_EQ(fake.shows.size(), shown + 1);
}

TEST_F(Tick, FrameIntervalOfEachState) {
  lastSave = time;
  // Rows come in pairs around each limit: idle between 0.15 and 0.17 s, napping between 0.25 and
  // 0.27, patrolling between one tick and two, held between 0.025 and 0.035.
  struct Case {
    const char* what;
    std::function<void(Pet&)> state;
    double since;  // seconds since the pet's last frame
    bool shown;
  } cases[] = {
      {"idle, early", [](Pet&) {}, 0.15, false},
      {"idle", [](Pet&) {}, 0.17, true},
      {"napping, early", [](Pet& p) { p.Sleep = true; }, 0.25, false},
      {"napping", [](Pet& p) { p.Sleep = true; }, 0.27, true},
      {"patrolling, one tick", [](Pet& p) { p.Walk = true; }, 0.038, false},
      {"patrolling, two ticks", [](Pet& p) { p.Walk = true; }, 0.076, true},
      {"held, one tick", [](Pet& p) { p.down = true; }, 0.035, true},
      {"held, early", [](Pet& p) { p.down = true; }, 0.025, false},
      {"acting", [](Pet& p) { p.action = 6, p.started = time - 1.5; }, 0.035, true},
      // The dance lasts 1.55 s; at exactly that age it no longer counts.
      {"action just over",
       [](Pet& p) {
         // Starting at 0 makes the age exactly 1.55, with no rounding from subtracting larger
         // times.
         time = 1.55;
         p.action = 6, p.started = 0;
       },
       0.035, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    roster = {};
    fake.shows.clear();
    time = 100;
    auto p = place(0, "toast", 500, 864);
    p->Walk = false;
    p->wait = 0;
    c.state(*p);
    // Must follow the state function, which may have changed time.
    p->last = time - c.since;
    toviTick();
    EXPECT_EQ(fake.shows.size(), c.shown ? 1u : 0u);
  }
}

TEST_F(Tick, OnlyAFreePetPatrols) {
  lastSave = time;
  struct Case {
    const char* what;
    std::function<void(Pet&)> state;
    bool walks;
  } cases[] = {
      {"free", [](Pet&) {}, true},
      {"patrol off", [](Pet& p) { p.Walk = false; }, false},
      {"held", [](Pet& p) { p.down = true; }, false},
      {"napping", [](Pet& p) { p.Sleep = true; }, false},
      {"focus timer running", [](Pet& p) { p.focus = time + 100; }, false},
      {"still waiting", [](Pet& p) { p.wait = time + 0.001; }, false},
      {"waiting until now", [](Pet& p) { p.wait = time; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    roster = {};
    // Time stands still between rows, so without this reset the step made in one row would leave
    // the next row too early to move.
    lastStep = 0;
    auto p = place(0, "toast", 500, 864);
    p->wait = 0;
    c.state(*p);
    toviTick();
    EXPECT_EQ(p->walking, c.walks);
    EXPECT_EQ(p->X, c.walks ? 502 : 500);
  }
}

TEST_F(Tick, PatrollingPetsStepAndTheOpenMenusPetIsLeftAlone) {
  lastSave = time;
  auto p = place(0, "toast", 500, 864);
  auto q = place(1, "mint", 900, 864);
  p->wait = q->wait = 0;
  // The pet whose menu is open gets neither a step nor a frame, which is why one show is expected
  // for two pets.
  menuPet = 1;
  toviTick();
  EXPECT_TRUE(p->walking);
  EXPECT_EQ(p->X, 502);
  EXPECT_EQ(q->X, 900);
  EXPECT_EQ(fake.shows.size(), 1u);
  time += 0.02;  // too early for a step
  toviTick();
  EXPECT_EQ(p->X, 502);
  p->Sleep = true;
  // Now 0.06 s after the last step another would be due, so it is the nap that keeps X at 502.
  time += 0.04;
  toviTick();
  EXPECT_FALSE(p->walking);
  EXPECT_EQ(p->X, 502);
}
