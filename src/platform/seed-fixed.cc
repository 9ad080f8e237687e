// A platform whose two numbers always sum to the seed 1, for the test builds:
// with it the output of the real driver is known byte for byte.  The sum
// wraps and the parts share a bit, so a driver that drops either part, or
// joins them with XOR or OR instead of adding them, gets another seed.
#include "seed.h"

std::uint32_t module_load_address() {
  return 0xFFFFFFFF;
}

std::uint32_t milliseconds_since_boot() {
  return 2;
}
