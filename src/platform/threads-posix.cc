#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "threads.h"

unsigned processor_count() {
#ifdef CPU_COUNT
  // Those of the process's affinity (taskset, a container's share), not
  // every processor the machine has.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

class Thread {
 public:
  std::thread thread;
};

namespace {

// Each thread that allocates gets a heap of its own from glibc, which grows
// by little more than each request: a page's buffer grows it with mprotect,
// which takes the process's memory map for writing, and every other thread
// faulting in the page it reads into then waits.  On a busy machine fifteen
// threads ran at half the speed of fifteen processes, which have a map
// each.  Heaps grown 64 MiB at a time and not trimmed again, and pages of
// up to 32 MiB taken from them rather than mapped each, touch the map a
// few times a run.  The memory stays no larger: pages not touched are not
// resident.
bool heaps_grown_in_large_steps() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
  return true;
}

}  // namespace

Thread* start_thread(std::function<void()> body) {
  static const bool ready = heaps_grown_in_large_steps();
  (void)ready;
  Thread* started = new Thread;
  try {
    started->thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    delete started;
    return nullptr;
  }
  return started;
}

void join_thread(Thread* thread) {
  thread->thread.join();
  delete thread;
}

struct Lock::State {
  std::mutex mutex;
};

Lock::Lock() : state_(new State) {}
Lock::~Lock() = default;

void Lock::lock() {
  state_->mutex.lock();
}

void Lock::unlock() {
  state_->mutex.unlock();
}

struct Condition::State {
  std::condition_variable condition;
};

Condition::Condition() : state_(new State) {}
Condition::~Condition() = default;

void Condition::wait(Lock& lock) {
  // The lock is held already, and is held again on return.
  std::unique_lock<std::mutex> held(lock.state_->mutex, std::adopt_lock);
  state_->condition.wait(held);
  held.release();
}

void Condition::notify_one() {
  state_->condition.notify_one();
}

void Condition::notify_all() {
  state_->condition.notify_all();
}
