/*
 * Pins the generator's draws to known numbers, then checks that a seed alone decides the sequence
 * and that draws reach both ends of their range. The first two tests build a fresh generator
 * through draws_after for each sequence.
 */
#include "random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned> draws_after(std::uint32_t seed, size_t count) {
  Random random(seed);
  std::vector<unsigned> draws;
  for (size_t i = 0; i < count; ++i) draws.push_back(random.next());
  return draws;
}

TEST(Random, KnownSequences) {
  EXPECT_EQ(draws_after(1, 12), (std::vector<unsigned>{41, 18467, 6334, 26500, 19169, 15724,
                                                       11478, 29358, 26962, 24464, 5705, 28145}));
  // Seed 0: the increment alone, 2531011 >> 16.
  EXPECT_EQ(draws_after(0, 1), std::vector<unsigned>{38});
  // All bits set: the product wraps, 2531011 - 214013 = 2316998, >> 16.
  EXPECT_EQ(draws_after(0xffffffffu, 1), std::vector<unsigned>{35});
}

TEST(Random, SeedingRestartsTheSequence) {
  std::vector<unsigned> first = draws_after(0x9e3779b9u, 50);
  EXPECT_EQ(draws_after(0x9e3779b9u, 50), first);
  EXPECT_NE(draws_after(0x9e3779bau, 50), first);
}

TEST(Random, DrawsSpanFifteenBits) {
  Random random(12345);
  // Each bound starts at the opposite end, so the first draw can move both.
  unsigned lowest = 32767, highest = 0;
  // 1,048,576 draws, on average 32 for each of the 32,768 possible values.
  for (int i = 0; i < 1 << 20; ++i) {
    unsigned draw = random.next();
    lowest = draw < lowest ? draw : lowest;
    highest = draw > highest ? draw : highest;
  }
  EXPECT_EQ(lowest, 0u);
  EXPECT_EQ(highest, 32767u);
}

}  // namespace
