// A clean pet core for each test: empty roster, a 1920 x 1040 work area, a clock and a
// random source that the test sets, background tasks that wait until the test runs
// them, the built-in tunings, and a fresh recording shell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "fake_shell.h"
#include "main/pet.h"

// Writes a whole file for a test's arrangement.
void putFile(const std::filesystem::path& path, std::string_view text);

struct CoreTest : ::testing::Test {
  static double time;            // what now() returns
  static std::vector<double> draws;  // what random01() returns, in order (then 0)
  static std::vector<std::function<void()>> tasks;  // started and not yet run, oldest first
  // Guards `tasks`: a task running on a thread of its own may start another while the
  // test thread, draining what it posted, starts one too.
  static std::mutex tasksLock;
  // The oldest started task, taken out of `tasks`; empty when none is left.
  static std::function<void()> nextTask();

  std::filesystem::path dir;  // a fresh, empty dataDir

  void SetUp() override;
  void TearDown() override;

  // Sets the work area in the fake shell and the core.
  void setScreen(int64_t w, int64_t h);
  // Runs the started tasks on this thread, oldest first, with those they start, and
  // returns how many ran.
  size_t runTasks();
  // Runs the tasks, then what they posted to the UI queue.
  void settle();
  // Puts a new built-in pet into slot i at x, y.
  PetRef place(size_t i, const std::string& id, int64_t x, int64_t y, int64_t size = 176);
};
