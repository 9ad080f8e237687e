// A platform that always yields the seed 1, for the test builds: with it the
// output of the real driver is known byte for byte.
#include "seed.h"

std::uint32_t module_load_address() {
  return 1;
}

std::uint32_t milliseconds_since_boot() {
  return 0;
}
