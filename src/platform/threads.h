// The little of threads that veilmark-page needs to read several pages at
// once: a thread started and joined, a lock, and conditions to wait for.  Each platform supplies its own (threads-posix.cc, on std::thread;
// threads-win32.cc, on the Win32 API, since MinGW's win32 thread model has
// no std::thread).
#ifndef VEILMARK_THREADS_H_
#define VEILMARK_THREADS_H_

#include <functional>
#include <memory>

// The processors that the program may run on, at least 1.
unsigned processor_count();

class Thread;

// body running on a new thread, or null when the system has none to give.
// body must not throw.
Thread* start_thread(std::function<void()> body);

// Waits for the thread's body to return, and frees the thread.
void join_thread(Thread* thread);

// A lock for the threads' shared state.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock();
  void unlock();

 private:
  friend class Condition;
  struct State;
  std::unique_ptr<State> state_;
};

// What some threads wait for, and others announce, under a Lock.
class Condition {
 public:
  Condition();
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // With lock held: lets it go until notify_all is called, then holds it
  // again.  It may also return without a call, so the caller waits in a
  // loop that tests what it waits for.
  void wait(Lock& lock);
  // Wakes one of the waiting threads, or all of them.
  void notify_one();
  void notify_all();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

#endif  // VEILMARK_THREADS_H_
