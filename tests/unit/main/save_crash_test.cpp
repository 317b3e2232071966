// A process killed in the middle of saving: team.json is always the old or the new
// content, and the next start leaves no temporary file behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "base/files.h"
#include "core_fixture.h"
#include "main/startup.h"
#include "main/state.h"
#include "main/team.h"

namespace fs = std::filesystem;

namespace {

using SaveCrash = CoreTest;

std::vector<std::string> temporaryFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".tmp-")) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(SaveCrash, AKilledSaveLeavesTheOldOrTheNewFileAndTheNextStartTidiesUp) {
  dataDir = dir / "TovimereLite";
  fs::create_directory(dataDir);
  place(0, "toast", 10, 20);
  const Slots before = roster;
  place(1, "mint", 300, 400);
  place(2, "mochi", 500, 600);
  const Slots after = roster;
  const std::string oldText = encodeRoster(before), newText = encodeRoster(after);
  roster = before;
  save();

  std::mt19937 chance(20261220);
  size_t leftovers = 0;
  for (int round = 0; round < 300; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      alarm(30);  // never outlives a parent that went away
      if (::write(ready[1], "r", 1) != 1) _exit(1);
      for (bool next = true;; next = !next) {
        roster = next ? after : before;
        save();
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // The moment of the kill is what varies; nothing waits for the child to get anywhere.
    std::this_thread::sleep_for(std::chrono::microseconds(chance() % 4000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto text = readFile(dataDir / "team.json");
    ASSERT_TRUE(text == oldText || text == newText) << "round " << round << ": " << text.value_or("(none)");
    leftovers = temporaryFiles(dataDir).size();
  }
  std::printf("temporary files left by 300 kills: %zu\n", leftovers);

  // The next start, in normal mode, finds the roster whole and no temporary file.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  std::vector<std::string> seen{"not run"};
  fake.onRun = [&] { seen = temporaryFiles(dataDir); };
  EXPECT_EQ(toviMain({"ToviLite.exe"}), 0);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(seen.empty()) << seen.front();
  EXPECT_TRUE(temporaryFiles(dataDir).empty());
  EXPECT_TRUE(count() == 1 || count() == 3);
}

}  // namespace
