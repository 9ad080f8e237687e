#include "temporaries.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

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
  char* name = nullptr;
  std::size_t room = 0;
  std::vector<std::unique_ptr<char[]>> buffers;  // the last one is name's
};

Place places[place_count];

// Set by the handler before it looks at the places.  The other threads go
// on until the signal ends them: one that makes a temporary file meanwhile
// sees this after it has made its place ready, and removes the file
// itself.  Both in sequential consistency, so that either the handler sees
// the place ready or the thread sees this set.
std::atomic<bool> ending{false};

extern "C" void remove_and_end(int signal_number) {
  ending.store(true);
  for (Place& place : places) {
    if (place.state.load() == ready) unlink(place.name);
  }
  // The handler was reset as it began: raised again, the signal ends the
  // program as it would have, with the status that tells of it.
  raise(signal_number);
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

int remember_temporary(const std::string& name) {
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
    place.state.store(ready);
    if (ending.load()) unlink(place.name);
    return i;
  }
  return -1;
}

void forget_temporary(int place) {
  if (place >= 0) places[place].state.store(free_place, std::memory_order_release);
}
