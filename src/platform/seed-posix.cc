#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // dladdr in glibc
#endif

#include <dlfcn.h>
#include <time.h>

#include "seed.h"

std::uint32_t module_load_address() {
  // The base of the image that holds this function: the executable itself,
  // which the loader may place anywhere.
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&module_load_address), &info) == 0) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

std::uint32_t milliseconds_since_boot() {
#if defined(CLOCK_BOOTTIME)
  const clockid_t clock = CLOCK_BOOTTIME;  // keeps counting while suspended
#else
  const clockid_t clock = CLOCK_MONOTONIC;
#endif
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}
