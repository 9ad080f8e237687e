#include "in_order.h"

#include <cstdint>
#include <vector>

#include "platform/threads.h"

namespace {

// What the threads share.  No thread waits for another to take a result:
// whichever finds the next result ready takes it, and those after it that
// are ready too, while the others go on working.  Handing each result to
// one thread that waits for it instead costs a wake-up an item, which for
// pages of a few kilobytes is more than their work: fifteen threads then
// ran little faster than two.
struct Progress {
  Lock lock;
  Condition room;  // threads wait for results to be taken
  std::size_t begun = 0;  // items whose work has been taken by a thread
  std::size_t done = 0;   // items whose done has returned
  std::size_t held = 0;   // what the results worked and not yet done hold
  bool taking = false;    // a thread is calling done for the next items
  unsigned waiting = 0;   // threads waiting for room
  std::vector<bool> worked;  // work(i) has returned
  std::vector<std::size_t> holds;  // what work(i) said its result holds
};

// Whether another item may begin: while the results waiting hold less than
// the budget, or when none is begun and not done, so that one item larger
// than the budget still goes.
bool may_begin(const Progress& progress, std::size_t budget) {
  return progress.held < budget || progress.begun == progress.done;
}

// With the lock held and no other thread taking them: done for each item
// from the next on, as long as its work has returned.
void take_ready_results(Progress& progress, std::size_t count, std::size_t budget,
                        const std::function<void(std::size_t)>& done) {
  progress.taking = true;
  while (progress.done < count && progress.worked[progress.done]) {
    const std::size_t item = progress.done;
    progress.lock.unlock();
    done(item);
    progress.lock.lock();
    progress.done = item + 1;
    progress.held -= progress.holds[item];
    if (progress.waiting > 0 && may_begin(progress, budget)) progress.room.notify_all();
  }
  progress.taking = false;
}

// A thread's part: the next item that the budget lets it begin, and the
// results that are ready, until no item is left to begin.  The thread
// whose work makes the next result ready takes it; the one taking results
// checks under the lock, before it stops, whether another has come ready,
// so none is left waiting.
void take_items(Progress& progress, std::size_t count, std::size_t budget,
                const std::function<std::size_t(std::size_t)>& work, const std::function<void(std::size_t)>& done) {
  progress.lock.lock();
  for (;;) {
    while (progress.begun < count && !may_begin(progress, budget)) {
      ++progress.waiting;
      progress.room.wait(progress.lock);
      --progress.waiting;
    }
    if (progress.begun == count) {
      // Those still waiting for room wait for nothing now.
      progress.room.notify_all();
      break;
    }
    const std::size_t item = progress.begun++;
    progress.lock.unlock();
    const std::size_t holds = work(item);
    progress.lock.lock();
    progress.worked[item] = true;
    progress.holds[item] = holds;
    progress.held += holds;
    if (!progress.taking) take_ready_results(progress, count, budget, done);
  }
  progress.lock.unlock();
}

}  // namespace

void for_each_in_order(std::size_t count, unsigned threads, std::size_t budget,
                       const std::function<std::size_t(std::size_t)>& work,
                       const std::function<void(std::size_t)>& done) {
  Progress progress;
  progress.worked.assign(count, false);
  progress.holds.assign(count, 0);
  auto take = [&] { take_items(progress, count, budget, work, done); };
  // The calling thread is one of the threads.
  std::vector<Thread*> started;
  for (unsigned i = 1; i < threads && i < count; ++i) {
    Thread* thread = start_thread(take);
    if (thread == nullptr) break;
    started.push_back(thread);
  }
  take();
  for (Thread* thread : started) join_thread(thread);
}
