#include <sched.h>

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

Thread* start_thread(std::function<void()> body) {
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
