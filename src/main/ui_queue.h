// The one hand-over from background tasks to the UI thread: a first-in first-out queue
// of 64 closures. A full queue blocks the poster; the tick drains it completely.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

class UiQueue {
 public:
  static constexpr std::size_t capacity = 64;

  // Appends a closure, waiting while all slots are taken. Background threads only.
  void post(std::function<void()> work);
  // Runs queued closures, oldest first, until the queue is empty; closures posted
  // meanwhile run too. UI thread only.
  void drain();
  std::size_t size();

 private:
  std::mutex lock;
  std::condition_variable room;
  std::deque<std::function<void()>> items;
};

UiQueue& uiQueue();

// Starts a background task. Tasks are detached; the process may end while they run,
// so a task must only touch what it owns and uiQueue.
void startTask(std::function<void()> task);

// Test hook: hands every task to `starter` instead of a new thread; nullptr restores
// threads. A plain function pointer, like the clock's hooks.
void setTaskStarter(void (*starter)(std::function<void()> task));
