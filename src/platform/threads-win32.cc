/*
 * Builds threads, locks and conditions on Win32 calls. A thread runs the body stored in its
 * heap-allocated Thread, so that object must outlive it: join_thread waits first, then closes the
 * handle and frees the object. Condition::wait uses the Lock's own SRWLOCK, so the two share
 * state.
 */
#include <process.h>

#include "text-win32.h"
#include "threads.h"

unsigned processor_count() {
  // Those of the process's affinity, as the system lets it run.
  DWORD_PTR process = 0, system = 0;
  unsigned count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    // Each step clears the lowest set bit: binary 1101 goes to 1100, 1000, then 0, for a count of
    // 3.
    for (; process != 0; process &= process - 1) ++count;
  }
  if (count > 0) return count;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

class Thread {
 public:
  std::function<void()> body;
  HANDLE handle = nullptr;
};

namespace {

// _beginthreadex rather than CreateThread, so that the C runtime's
// per-thread state (errno, strerror's buffer) is set up for the thread.
unsigned __stdcall run(void* argument) {
  static_cast<Thread*>(argument)->body();
  return 0;
}

}  // namespace

Thread* start_thread(std::function<void()> body) {
  Thread* started = new Thread{std::move(body)};
  // The new thread may run before the handle is stored below, which is harmless as run reads only
  // body.
  const uintptr_t handle = _beginthreadex(nullptr, 0, run, started, 0, nullptr);
  if (handle == 0) {
    delete started;
    return nullptr;
  }
  started->handle = reinterpret_cast<HANDLE>(handle);
  return started;
}

void join_thread(Thread* thread) {
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  delete thread;
}

struct Lock::State {
  SRWLOCK lock = SRWLOCK_INIT;
};

Lock::Lock() : state_(new State) {}
Lock::~Lock() = default;

void Lock::lock() {
  AcquireSRWLockExclusive(&state_->lock);
}

void Lock::unlock() {
  ReleaseSRWLockExclusive(&state_->lock);
}

struct Condition::State {
  CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Condition::Condition() : state_(new State) {}
Condition::~Condition() = default;

void Condition::wait(Lock& lock) {
  // The last 0 says the lock is held exclusively, as Lock::lock takes it.
  SleepConditionVariableSRW(&state_->condition, &lock.state_->lock, INFINITE, 0);
}

void Condition::notify_one() {
  WakeConditionVariable(&state_->condition);
}

void Condition::notify_all() {
  WakeAllConditionVariable(&state_->condition);
}
