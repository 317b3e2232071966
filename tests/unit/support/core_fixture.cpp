/*
 * Puts the core's global state into a known condition before each test and unhooks it afterwards.
 * SetUp installs a clock, a random source and a task starter that work on static members, since
 * their lambdas capture no fixture object. Started tasks wait in `tasks` until runTasks or settle
 * takes them out one by one.
 */
#include "core_fixture.h"

#include <unistd.h>

#include <fstream>

#include "cloud/update.h"
#include "main/clock.h"
#include "main/state.h"
#include "main/ui_queue.h"
#include "render/tuning.h"

void putFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

double CoreTest::time = 0;
std::vector<double> CoreTest::draws;
std::vector<std::function<void()>> CoreTest::tasks;
std::mutex CoreTest::tasksLock;

// The lock is released on return, before the caller runs the task, so a task can start another
// without blocking on the same mutex.
std::function<void()> CoreTest::nextTask() {
  std::lock_guard guard(tasksLock);
  if (tasks.empty()) return {};
  auto task = std::move(tasks.front());
  tasks.erase(tasks.begin());
  return task;
}

void CoreTest::SetUp() {
  fake.reset();
  time = 100;
  draws.clear();
  setClock([] { return time; });
  setRandom([] {
    if (draws.empty()) return 0.0;
    double r = draws.front();
    draws.erase(draws.begin());
    return r;
  });
  tasks.clear();
  setTaskStarter([](std::function<void()> task) {
    std::lock_guard guard(tasksLock);
    tasks.push_back(std::move(task));
  });
  tunings = baseTunings;
  updateBusy = false;
  roster = {};
  headless = false;
  lastSave = lastStep = 0;
  nextRemind = 1e9;
  menuPet = -1;
  setScreen(1920, 1040);
  auto base = std::filesystem::temp_directory_path() / "tovi-test";
  std::filesystem::create_directories(base);
  std::string pattern = (base / "data-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string.
  dir = mkdtemp(pattern.data());
  dataDir = dir;
  uiQueue().drain();
}

void CoreTest::TearDown() {
  roster = {};
  tasks.clear();
  setTaskStarter(nullptr);
  tunings = baseTunings;
  setClock(nullptr);
  setRandom(nullptr);
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing.
  std::filesystem::remove_all(dir, ec);
}

size_t CoreTest::runTasks() {
  size_t ran = 0;
  while (auto task = nextTask()) {
    task();
    ++ran;
  }
  return ran;
}

// Tasks started while the queue drains stay waiting until the next call.
void CoreTest::settle() {
  runTasks();
  uiQueue().drain();
}

void CoreTest::setScreen(int64_t w, int64_t h) {
  fake.screenW = static_cast<int32_t>(w);
  fake.screenH = static_cast<int32_t>(h);
  screenW = w;
  screenH = h;
}

PetRef CoreTest::place(size_t i, const std::string& id, int64_t x, int64_t y, int64_t size) {
  auto p = newPet(id);
  p->Size = size;
  p->X = x;
  p->Y = y;
  roster[i] = p;
  return p;
}
