// The tool's pseudo-random source: a 32-bit linear congruential generator
// with the constants of the classic C runtime, so that a seed always gives
// the same sequence of draws on every platform.
#ifndef VEILMARK_RANDOM_H_
#define VEILMARK_RANDOM_H_

#include <cstdint>

// A generator of its own for each rewrite, so that a page's draws depend on
// its seed alone, whichever thread rewrites it and whatever ran before.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed) {}

  // Advances the generator one step and returns a draw from 0 to 32767.
  unsigned next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7fff;
  }

 private:
  std::uint32_t state_;
};

#endif  // VEILMARK_RANDOM_H_
