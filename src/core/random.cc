#include "random.h"

// One for each thread: veilmark-page rewrites pages on several at once,
// each page's draws from its own seed.
static thread_local std::uint32_t random_state;

void seed_random(std::uint32_t seed) {
  random_state = seed;
}

unsigned next_random() {
  random_state = random_state * 214013u + 2531011u;
  return (random_state >> 16) & 0x7fff;
}
