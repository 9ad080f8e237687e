#include "core/keyed_seed.h"

#include <gtest/gtest.h>

namespace {

// FNV-1a 64 of the zero byte alone is 0xaf63bd4c8601b7df (its published
// value for "a" is 0xaf63dc4c8601ec8c); the seed joins the halves.
TEST(KeyedSeed, IsFnv1a64OverKeyZeroAndUrlFolded) {
  constexpr std::uint64_t zero_byte = 0xaf63bd4c8601b7dfu;
  EXPECT_EQ(keyed_seed("", ""), static_cast<std::uint32_t>(zero_byte ^ (zero_byte >> 32)));
  EXPECT_EQ(keyed_seed("site", "/index.html"), 824230096u);
}

TEST(KeyedSeed, KeyAndUrlStayApart) {
  EXPECT_EQ(keyed_seed("ab", "c"), 306301156u);
  EXPECT_EQ(keyed_seed("a", "bc"), 2785035169u);
  EXPECT_NE(keyed_seed("site", "/a"), keyed_seed("site", "/b"));
  EXPECT_NE(keyed_seed("one", "/a"), keyed_seed("two", "/a"));
}

// Bytes above 127 count as themselves, not as negative chars.
TEST(KeyedSeed, HighBytesAreUnsigned) {
  EXPECT_EQ(keyed_seed("\xc3\xa9", "/"), 116510418u);
}

}  // namespace
