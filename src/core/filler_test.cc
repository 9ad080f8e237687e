/*
 * Checks the text of filler comments by capturing what a seeded generator makes
 * write_filler_comment print. One test pins exact output for a seed; the other parses many runs
 * back into comment bodies and gathers the characters and lengths met.
 */
#include "filler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "random.h"

namespace {

std::string comments_after(std::uint32_t seed, int count) {
  Random random(seed);
  testing::internal::CaptureStdout();
  for (int i = 0; i < count; ++i) write_filler_comment(random);
  return testing::internal::GetCapturedStdout();
}

// The second comment goes on with the same generator: 24464 % 8 + 1 gives length 1, and 5705 % 256
// = 73 is "I".
TEST(FillerComment, KnownSequenceAfterSeedOne) {
  // Draw 41 gives length 2; 35, 190, 132, 225 are rejected, 108 is "l";
  // 214, 174 are rejected, 82 is "R".
  EXPECT_EQ(comments_after(1, 2), "<!--lR--><!--I-->");
}

TEST(FillerComment, OnlyFillerCharactersAndEveryLength) {
  const std::string allowed =
      "12345678BCDEFGHIJKLMNOPQRSTUVWXYbcdefghijklmnopqrstuvwxy";
  ASSERT_EQ(allowed.size(), 56u);
  std::set<char> characters_seen;
  std::set<size_t> lengths_seen;
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    // The product wraps at 32 bits; the multiplier is odd, so different seeds stay different.
    const std::string out = comments_after(seed * 2654435761u, 10);
    size_t pos = 0;
    while (pos < out.size()) {
      ASSERT_EQ(out.compare(pos, 4, "<!--"), 0) << out;
      size_t close = out.find("-->", pos + 4);
      ASSERT_NE(close, std::string::npos) << out;
      const std::string body = out.substr(pos + 4, close - pos - 4);
      ASSERT_GE(body.size(), 1u) << out;
      ASSERT_LE(body.size(), 8u) << out;
      for (char c : body) {
        ASSERT_NE(allowed.find(c), std::string::npos) << "unexpected '" << c << "' in " << out;
        characters_seen.insert(c);
      }
      lengths_seen.insert(body.size());
      // The next comment must open right here, so stray bytes between comments fail too.
      pos = close + 3;
    }
  }
  EXPECT_EQ(characters_seen, std::set<char>(allowed.begin(), allowed.end()));
  EXPECT_EQ(lengths_seen, (std::set<size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
