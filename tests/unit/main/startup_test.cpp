/*
 * Runs toviMain with whole command lines and checks the start it makes: which mode was chosen,
 * which pets stand in the roster and what is on disk. The fake platform counts locks, runs and
 * screens, and calls onRun while the loop runs, so a test can look at the state between start and
 * shutdown. The roster outlives a call and the environment outlives a test, so loops clear the
 * roster and tests clear the XDG variable they set.
 */
#include <algorithm>
#include <cstdlib>

#include "core_fixture.h"
#include "main/startup.h"
#include "main/state.h"

using Startup = CoreTest;

// The text counts as a number only as a whole: "3x" gives 0, not 3, and a leading space spoils it
// too. Values beyond 64 bits stop at the limit instead of wrapping. The lowest value is written as
// a difference because its digits alone do not fit in a long long.
TEST(ParseCount, SignedDecimalSaturatingAtTheLimits) {
  struct Case {
    const char* text;
    long long want;
  } cases[] = {
      {"3", 3},
      {"+7", 7},
      {"-2", -2},
      {"0009", 9},
      {"", 0},
      {"x", 0},
      {"3x", 0},
      {" 3", 0},
      {"-", 0},
      {"9223372036854775807", 9223372036854775807LL},
      {"9223372036854775808", 9223372036854775807LL},
      {"99999999999999999999999", 9223372036854775807LL},
      {"-9223372036854775808", -9223372036854775807LL - 1},
      {"-99999999999999999999999", -9223372036854775807LL - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCount(c.text), c.want) << c.text;
}

namespace {
// What the roster looked like while the loop ran.
struct Seen {
  std::vector<std::string> ids;
  std::vector<bool> walk;
  bool headless = false;
};
}  // namespace

// The count is held between 1 and 6, with unreadable text taken as 0, and the three kinds repeat
// in order: 9 gives toast, mochi, mint twice.
TEST_F(Startup, BenchLinesUpTheRequestedPetsWithoutPatrol) {
  struct Case {
    const char* n;
    std::vector<std::string> ids;
  } cases[] = {
      {"3", {"toast", "mochi", "mint"}},
      {"0", {"toast"}},
      {"x", {"toast"}},
      {"9", {"toast", "mochi", "mint", "toast", "mochi", "mint"}},
  };
  for (const auto& c : cases) {
    roster = {};
    // The counters would otherwise add up, and runs would be 2 in the second round.
    fake.reset();
    Seen seen;
    fake.onRun = [&] {
      seen.headless = headless;
      for (const auto& p : roster)
        if (p) seen.ids.push_back(p->ID), seen.walk.push_back(p->Walk);
    };
    EXPECT_EQ(toviMain({"ToviLite.exe", "--bench", c.n, dir.string()}), 0);
    EXPECT_EQ(seen.ids, c.ids) << c.n;
    EXPECT_TRUE(seen.headless);
    for (bool w : seen.walk) EXPECT_FALSE(w);
    EXPECT_EQ(fake.locks, 0);
    EXPECT_EQ(fake.runs, 1);
    EXPECT_EQ(dataDir, dir);
  }
  // Lined up from the bottom right: the main pet rightmost, 22 px from the edge.
  EXPECT_EQ(roster[0]->X, 1920 - 22 - 176);
  EXPECT_EQ(roster[0]->Y, 1040 - 176);
  EXPECT_EQ(roster[1]->X, 1920 - 22 - 176 - 14 - 176);
}

TEST_F(Startup, SmokeGreetsAndDressesAndWritesNoRoster) {
  fake.onRun = [] {};
  EXPECT_EQ(toviMain({"ToviLite.exe", "--smoke", "3", dir.string()}), 0);
  EXPECT_EQ(roster[0]->text, "今天也要摇着尾巴见你！");
  EXPECT_EQ(roster[1]->Suit, 5);
  EXPECT_EQ(roster[2]->Suit, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "team.json"));

  // The greeting is shown even by a main pet whose voice is off.
  roster = {};
  putFile(dir / "team.json", R"([{"ID":"mint","Voice":false}])");
  EXPECT_EQ(toviMain({"ToviLite.exe", "--smoke", "1", dir.string()}), 0);
  EXPECT_EQ(roster[0]->ID, "mint");
  EXPECT_EQ(roster[0]->text, "今天也要摇着尾巴见你！");
}

TEST_F(Startup, TheFirstReminderIsDueThirtyFiveSecondsAfterStart) {
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  double due = 0;
  fake.onRun = [&] { due = nextRemind; };
  EXPECT_EQ(toviMain({"ToviLite.exe"}), 0);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_DOUBLE_EQ(due, time + 35);
}

TEST_F(Startup, BenchCreatesAMissingDataDirectoryForTheOwnerOnly) {
  auto nested = dir / "a" / "b";
  EXPECT_EQ(toviMain({"ToviLite.exe", "--bench", "1", nested.string()}), 0);
  ASSERT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(std::filesystem::status(nested).permissions(), std::filesystem::perms::owner_all);
  // Missing parents get the same owner-only rights as the last folder.
  EXPECT_EQ(std::filesystem::status(dir / "a").permissions(), std::filesystem::perms::owner_all);
}

TEST_F(Startup, AnyOtherCommandLineIsTheNormalModeInTheConfigDirectory) {
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  // The number of arguments matters: one too many after --bench, or a missing folder after --smoke
  // or --preview, falls back to the normal mode.
  for (auto args : {std::vector<std::string>{"ToviLite.exe"},
                    {"ToviLite.exe", "--bench", "3", "elsewhere", "extra"},
                    {"ToviLite.exe", "--preview"},
                    {"ToviLite.exe", "--smoke", "2"}}) {
    fake.reset();
    roster = {};
    EXPECT_EQ(toviMain(args), 0);
    EXPECT_FALSE(headless);
    EXPECT_EQ(fake.locks, 1);
    EXPECT_EQ(fake.runs, 1);
    EXPECT_EQ(dataDir, dir / "TovimereLite");
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(std::filesystem::exists(dataDir / "team.json"));  // saved after the loop
  }
  // The folder named after the refused --bench must not have been created in the working
  // directory.
  EXPECT_FALSE(std::filesystem::exists("elsewhere"));
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Startup, WithoutAConfigDirectoryTheProgramEndsQuietly) {
  const char* home = std::getenv("HOME");
  // Copied first, because unsetenv may leave the pointer from getenv dangling; afterwards only its
  // being null or not is used.
  std::string saved = home ? home : "";
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(toviMain({"ToviLite.exe"}), 0);
  EXPECT_EQ(fake.runs, 0);
  EXPECT_EQ(fake.locks, 0);
  if (home) setenv("HOME", saved.c_str(), 1);
}

TEST_F(Startup, AnUncreatableDataDirectoryEndsQuietly) {
  // A plain file as the parent makes the folder impossible to create.
  std::FILE* f = std::fopen((dir / "file").c_str(), "w");
  std::fclose(f);
  EXPECT_EQ(toviMain({"ToviLite.exe", "--bench", "1", (dir / "file" / "sub").string()}), 0);
  EXPECT_EQ(fake.runs, 0);
}

TEST_F(Startup, PreviewWritesTheTwentySevenPicturesAndStartsNoWindow) {
  // An argument after the folder is tolerated here, unlike after --bench.
  for (auto extra : {false, true}) {
    auto out = dir / (extra ? "again" : "out");
    std::filesystem::create_directory(out);
    std::vector<std::string> args = {"ToviLite.exe", "--preview", out.string()};
    if (extra) args.push_back("extra");
    EXPECT_EQ(toviMain(args), 0);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 27u);
    EXPECT_EQ(names.front(), "00.png");
    // Index 9 holds 10, so one number below 10 is skipped; 27 files ending at 28 leave one more
    // gap further on.
    EXPECT_EQ(names[9], "10.png");
    EXPECT_EQ(names.back(), "28.png");
    EXPECT_EQ(fake.runs + fake.locks + fake.screens, 0);
    EXPECT_FALSE(std::filesystem::exists(out / "team.json"));
  }
}

TEST_F(Startup, APreviewPictureThatCannotBeWrittenStopsWithAnError) {
  // Unlike a normal or bench start without a usable folder, which returns 0, this failure reaches
  // the exit code.
  EXPECT_NE(toviMain({"ToviLite.exe", "--preview", (dir / "missing").string()}), 0);
  EXPECT_EQ(fake.runs, 0);
}

TEST_F(Startup, TheNormalModeDeletesOnlyTheWritersLeftOverTemporaryFiles) {
  // The two names made of .tmp- and 16 lower-case hex digits are the ones to go. The others each
  // miss one point: upper case, too short, a prefix, 17 digits, or being a directory.
  auto plant = [](const std::filesystem::path& where) {
    std::filesystem::create_directories(where);
    for (const char* name : {".tmp-0123456789abcdef", ".tmp-fedcba9876543210", ".tmp-0123456789ABCDEF",
                             ".tmp-short", "keep.tmp-0123456789abcdef", ".tmp-0123456789abcdef0"})
      std::fclose(std::fopen((where / name).c_str(), "w"));
    std::filesystem::create_directory(where / ".tmp-00000000000000aa");
  };
  auto names = [](const std::filesystem::path& where) {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(where))
      if (e.path().filename() != "team.json") all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  plant(dir / "TovimereLite");
  std::vector<std::string> seen;
  // Listed during the run, so the clean-up has to come before the loop.
  fake.onRun = [&] { seen = names(dir / "TovimereLite"); };
  EXPECT_EQ(toviMain({"ToviLite.exe"}), 0);
  unsetenv("XDG_CONFIG_HOME");
  const std::vector<std::string> kept = {".tmp-00000000000000aa", ".tmp-0123456789ABCDEF",
                                         ".tmp-0123456789abcdef0", ".tmp-short",
                                         "keep.tmp-0123456789abcdef"};
  EXPECT_EQ(seen, kept);

  // The headless modes write nothing, so they leave DIR alone.
  plant(dir / "bench");
  // The list includes the two names that the normal mode would delete.
  const auto before = names(dir / "bench");
  EXPECT_EQ(toviMain({"ToviLite.exe", "--bench", "1", (dir / "bench").string()}), 0);
  EXPECT_EQ(names(dir / "bench"), before);
}
