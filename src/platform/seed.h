// The two numbers that seed the generator; each platform supplies its own
// (seed-posix.cc, seed-win32.cc), and both programs add them alike.
#ifndef VEILMARK_SEED_H_
#define VEILMARK_SEED_H_

#include <cstdint>

// The address at which the program's own executable image is loaded, cut to
// its low 32 bits.
std::uint32_t module_load_address();

// Milliseconds since the system started, wrapping to 0 after 2^32 - 1.
std::uint32_t milliseconds_since_boot();

// The seed of a run: the module address first, then the tick count; their
// sum wraps.
inline std::uint32_t platform_seed() {
  std::uint32_t seed = module_load_address();
  seed += milliseconds_since_boot();
  return seed;
}

#endif  // VEILMARK_SEED_H_
