#include "temporaries.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A place for each thread that can be writing a page at once (-j takes at
// most 1024), and one more: a place is taken only while its file exists.
constexpr int place_count = 1025;

// A place's name is written while its state says writing, and read by the
// handler only while it says ready.  A buffer outgrown is kept, not freed:
// a handler running on another thread may still be reading it.
enum State { free_place, writing, ready };

struct Place {
  std::atomic<int> state{free_place};
  int folder = -1;
  int lock = -1;  // a descriptor of the file that keeps its lock held
  char* name = nullptr;
  std::size_t room = 0;
  std::vector<std::unique_ptr<char[]>> buffers;  // the last one is name's
};

Place places[place_count];

// The other threads go on while the handler runs, until the signal ends
// them.  A thread counts itself in making while it makes a file and readies
// its place, and makes none once ending is set; the handler sets ending,
// then waits for making to fall to 0.  Both in sequential consistency:
// either the handler sees the thread counted, and waits for its place, or
// the thread sees ending, and makes no file.
std::atomic<bool> ending{false};
std::atomic<int> making{0};

// The place taken for the name, ready; -1 when every place is taken.
int remember(int folder, const std::string& name, int lock) {
  for (int i = 0; i < place_count; ++i) {
    Place& place = places[i];
    int expected = free_place;
    if (!place.state.compare_exchange_strong(expected, writing, std::memory_order_acquire)) continue;
    if (place.room < name.size() + 1) {
      place.room = name.size() + 1;
      place.buffers.push_back(std::make_unique<char[]>(place.room));
      place.name = place.buffers.back().get();
    }
    std::memcpy(place.name, name.c_str(), name.size() + 1);
    place.folder = folder;
    place.lock = lock;
    place.state.store(ready);
    return i;
  }
  return -1;
}

extern "C" void remove_and_end(int signal_number) {
  ending.store(true);
  // A while, not for ever: a thread stopped in a debugger holds it.
  for (long spins = 0; making.load() != 0 && spins < 200000000; ++spins) {
  }
  for (Place& place : places) {
    if (place.state.load() == ready) unlinkat(place.folder, place.name, 0);
  }
  // The handler was reset as it began: raised again, the signal ends the
  // program as it would have, with the status that tells of it.
  raise(signal_number);
}

// As mkstemp makes one, in the folder: six letters or digits, drawn again
// while the name is taken, from the clock and the address of a local
// variable, which differs from thread to thread.
int create_in(int folder, std::string* name) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^ reinterpret_cast<std::uintptr_t>(&now) ^
                        static_cast<std::uint64_t>(getpid()) << 32;
  const std::size_t end = name->size();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    for (std::size_t i = end - 6; i < end; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      (*name)[i] = letters[(state >> 33) % (sizeof letters - 1)];
    }
    const int fd = openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A new file made from the template's XXXXXX in the folder, as mkstemp makes it, and
// locked as long as it exists, so that a later run knows it for a live
// one's (look_at_leftover).  The lock is held by a second descriptor, which
// outlives the stream that closes *fd before the rename.  Locked only after
// it is made, the file could meanwhile be taken for a dead run's and
// removed: the name must still be the file once the lock is held, or
// another is made.  *lock is -1 where no second descriptor could be had,
// or the file system has no locks (the file is then written unlocked).
int make_locked(int folder, const std::string& template_name, std::string* name, int* fd, int* lock) {
  for (;;) {
    *name = template_name;
    *lock = -1;
    if ((*fd = create_in(folder, name)) < 0) return errno;
    if (flock(*fd, LOCK_EX) != 0) return 0;
    struct stat made, named;
    if (fstat(*fd, &made) == 0 && fstatat(folder, name->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == named.st_dev &&
        made.st_ino == named.st_ino) {
      *lock = fcntl(*fd, F_DUPFD_CLOEXEC, 0);
      return 0;
    }
    close(*fd);
  }
}

}  // namespace

void remove_temporaries_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old_action;
    if (sigaction(signal_number, nullptr, &old_action) != 0 || old_action.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

int make_temporary(int folder, std::string* name, int* fd, int* place) {
  // No signal is handled on this thread meanwhile: the handler would wait
  // for it.
  sigset_t held, old;
  sigemptyset(&held);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &old);
  making.fetch_add(1);
  int failed = 0, lock = -1;
  if (ending.load()) {
    failed = EINTR;
  } else if ((failed = make_locked(folder, std::string(*name), name, fd, &lock)) == 0) {
    *place = remember(folder, *name, lock);
    if (*place < 0 && lock >= 0) close(lock);
  }
  making.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return failed;
}

// The lock is let go once the file is renamed or removed.
void forget_temporary(int place) {
  if (place < 0) return;
  close(places[place].lock);
  places[place].lock = -1;
  places[place].state.store(free_place);
}
