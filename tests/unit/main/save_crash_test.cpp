// A process killed in the middle of saving: team.json is always the old or the new
// content, and the next start leaves no temporary file behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

// A child process and its end of a pipe to the parent: in the child (pid 0) the writing
// end, in the parent the reading end. The child ends by itself within 30 s, so it never
// outlives a parent that went away.
struct Child {
  pid_t pid = -1;
  int pipe = -1;
};

Child forkChild() {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    alarm(30);
    return {0, ends[1]};
  }
  close(ends[1]);
  if (pid < 0) close(ends[0]);
  return {pid, pid < 0 ? -1 : ends[0]};
}

// Whether the child has said it is ready; the pipe is closed after.
bool heard(const Child& c) {
  char byte = 0;
  const bool said = ::read(c.pipe, &byte, 1) == 1;
  close(c.pipe);
  return said;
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
    const Child child = forkChild();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
      if (::write(child.pipe, "r", 1) != 1) _exit(1);
      for (bool next = true;; next = !next) {
        roster = next ? after : before;
        save();
      }
    }
    ASSERT_TRUE(heard(child));
    // The moment of the kill is what varies; nothing waits for the child to get anywhere.
    std::this_thread::sleep_for(std::chrono::microseconds(chance() % 4000));
    kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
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

// The update download writes its archive on a background task, which may still be at it
// when the user quits: the process's exit must not pull the data folder from under it.
TEST_F(SaveCrash, AFileWrittenOnATaskWhileTheProcessExits) {
  const Child child = forkChild();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    static std::atomic<bool> wrote{false};
    std::thread([] {
      for (;;) {
        if (write(dataDir / "lite-win64-2.zip", "archive")) _exit(2);
        wrote = true;
      }
    }).detach();
    while (!wrote) std::this_thread::yield();
    if (::write(child.pipe, "w", 1) != 1) _exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::exit(0);  // the static objects go; the task writes on until the very end
  }
  EXPECT_TRUE(heard(child));  // the task had written before the exit
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
