#include "in_order.h"

#include <vector>

#include "threads.h"

namespace {

struct Progress {
  Monitor monitor;
  std::size_t begun = 0;     // items whose work has been taken by a thread
  std::size_t done = 0;      // items whose done has returned
  std::vector<bool> worked;  // work(i) has returned
};

// A thread's part: the next item that the window lets it begin, until none
// is left.
void take_items(Progress& progress, std::size_t count, std::size_t window,
                const std::function<void(std::size_t)>& work) {
  progress.monitor.lock();
  for (;;) {
    while (progress.begun < count && progress.begun >= progress.done + window) progress.monitor.wait();
    if (progress.begun == count) break;
    const std::size_t item = progress.begun++;
    progress.monitor.unlock();
    work(item);
    progress.monitor.lock();
    progress.worked[item] = true;
    progress.monitor.notify_all();
  }
  progress.monitor.unlock();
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
  for (std::size_t item = 0; item < count; ++item) {
    if (started.empty()) {
      work(item);
    } else {
      progress.monitor.lock();
      while (!progress.worked[item]) progress.monitor.wait();
      progress.monitor.unlock();
    }
    done(item);
    progress.monitor.lock();
    progress.done = item + 1;
    progress.monitor.notify_all();
    progress.monitor.unlock();
  }
  for (Thread* thread : started) join_thread(thread);
}
