// The tool's pseudo-random source: a 32-bit linear congruential generator
// with the constants of the classic C runtime, so that a seed always gives
// the same sequence of draws on every platform.
#ifndef VEILMARK_RANDOM_H_
#define VEILMARK_RANDOM_H_

#include <cstdint>

void seed_random(std::uint32_t seed);

// Advances the generator one step and returns a draw from 0 to 32767.
unsigned next_random();

#endif  // VEILMARK_RANDOM_H_
