#include "in_order.h"

#include <cstdint>
#include <vector>

#include "threads.h"

namespace {

// What the threads share.  Each side wakes the other only when it waits:
// the calling thread only for the item it waits for, and one other thread
// for each item done, as each frees one place in the window.  Waking all
// for every item would cost more than small pages do.
struct Progress {
  Lock lock;
  Condition item_worked;  // the calling thread waits for worked[waited_for]
  Condition window_open;  // the other threads wait for done to move on
  std::size_t begun = 0;  // items whose work has been taken by a thread
  std::size_t done = 0;   // items whose done has returned
  std::size_t waited_for = SIZE_MAX;
  unsigned waiting = 0;      // threads waiting for the window
  std::vector<bool> worked;  // work(i) has returned
};

// A thread's part: the next item that the window lets it begin, until none
// is left.
void take_items(Progress& progress, std::size_t count, std::size_t window,
                const std::function<void(std::size_t)>& work) {
  progress.lock.lock();
  for (;;) {
    while (progress.begun < count && progress.begun >= progress.done + window) {
      ++progress.waiting;
      progress.window_open.wait(progress.lock);
      --progress.waiting;
    }
    if (progress.begun == count) {
      // Those still waiting for the window wait for nothing now.
      progress.window_open.notify_all();
      break;
    }
    const std::size_t item = progress.begun++;
    progress.lock.unlock();
    work(item);
    progress.lock.lock();
    progress.worked[item] = true;
    if (item == progress.waited_for) progress.item_worked.notify_all();
  }
  progress.lock.unlock();
}

// The calling thread's part, with the others at work: each item's done in
// turn, once its work has returned.
void take_results(Progress& progress, std::size_t count, const std::function<void(std::size_t)>& done) {
  for (std::size_t item = 0; item < count; ++item) {
    progress.lock.lock();
    progress.waited_for = item;
    while (!progress.worked[item]) progress.item_worked.wait(progress.lock);
    progress.lock.unlock();
    done(item);
    progress.lock.lock();
    progress.done = item + 1;
    if (progress.waiting > 0) progress.window_open.notify_one();
    progress.lock.unlock();
  }
}

}  // namespace

void for_each_in_order(std::size_t count, unsigned threads, std::size_t window,
                       const std::function<void(std::size_t)>& work, const std::function<void(std::size_t)>& done) {
  Progress progress;
  progress.worked.assign(count, false);
  if (window == 0) window = 1;
  std::vector<Thread*> started;
  for (unsigned i = 0; i < threads && threads > 1 && i < count; ++i) {
    Thread* thread = start_thread([&] { take_items(progress, count, window, work); });
    if (thread == nullptr) break;
    started.push_back(thread);
  }
  if (started.empty()) {
    for (std::size_t item = 0; item < count; ++item) {
      work(item);
      done(item);
    }
  } else {
    take_results(progress, count, done);
  }
  for (Thread* thread : started) join_thread(thread);
}
