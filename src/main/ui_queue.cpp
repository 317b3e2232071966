/*
 * Passes closures between threads under one lock, with a condition variable waking a blocked post
 * each time drain takes an item out.
 */
#include "main/ui_queue.h"

#include <thread>

void UiQueue::post(std::function<void()> work) {
  std::unique_lock guard(lock);
  room.wait(guard, [this] { return items.size() < capacity; });
  items.push_back(std::move(work));
}

void UiQueue::drain() {
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers only the removal. A closure run while holding it would deadlock on calling
      // size(), and posters would wait for its whole run.
      std::lock_guard guard(lock);
      if (items.empty()) return;
      work = std::move(items.front());
      items.pop_front();
    }
    room.notify_one();
    work();
  }
}

std::size_t UiQueue::size() {
  std::lock_guard guard(lock);
  return items.size();
}

UiQueue& uiQueue() {
  // Never destroyed: background tasks may still be blocked in post() while the
  // process ends.
  static UiQueue* queue = new UiQueue;
  return *queue;
}

namespace {
void (*taskStarter)(std::function<void()>) = nullptr;
}

void startTask(std::function<void()> task) {
  if (taskStarter)
    taskStarter(std::move(task));
  else
    std::thread(std::move(task)).detach();
}

void setTaskStarter(void (*starter)(std::function<void()>)) { taskStarter = starter; }
