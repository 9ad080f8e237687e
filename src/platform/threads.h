// The little of threads that veilmark-page needs to read several pages at
// once: a thread started and joined, and a lock with a condition to wait
// for.  Each platform supplies its own (threads-posix.cc, on std::thread;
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

// A lock, and one condition that its holders wait for and announce.
class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void lock();
  void unlock();
  // With the lock held: lets it go until notify_all is called, then holds
  // it again.  It may also return without a call, so the caller waits in
  // a loop that tests what it waits for.
  void wait();
  void notify_all();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

#endif  // VEILMARK_THREADS_H_
