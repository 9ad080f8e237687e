// The rest of the platform layer for the WebAssembly module: one thread,
// the seed's clock from the host, and standard output buffered by the host.
#include <cstdio>

#include "host.h"
#include "platform/seed.h"
#include "platform/streams.h"
#include "platform/threads.h"

// No thread but the host's: -j is taken, and the pages are read in turn.
unsigned processor_count() {
  return 1;
}

Thread* start_thread(std::function<void()>) {
  return nullptr;
}

void join_thread(Thread*) {}

struct Lock::State {};
Lock::Lock() : state_(new State) {}
Lock::~Lock() = default;
void Lock::lock() {}
void Lock::unlock() {}

struct Condition::State {};
Condition::Condition() : state_(new State) {}
Condition::~Condition() = default;
void Condition::wait(Lock&) {}
void Condition::notify_one() {}
void Condition::notify_all() {}

// A module is not loaded at an address of its own.
std::uint32_t module_load_address() {
  return 0;
}

std::uint32_t milliseconds_since_boot() {
  return host_clock();
}

// The C library's standard output writes each call's bytes at once, and
// the host buffers them as the GNU C library buffers a stream, in blocks
// of the file's or pipe's size: with standard error on the same pipe, the
// two come out interleaved as the native program's do.
void set_up_standard_streams() {
  setvbuf(stdout, nullptr, _IONBF, 0);
}

void flush_standard_output() {
  host_flush_output();
}

bool input_is_terminal() {
  return host_input_is_terminal() != 0;
}
