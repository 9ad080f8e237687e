#include "ranges.h"

#include <gtest/gtest.h>

namespace {

// "a@bfj" decoded from the page's bytes 3 to 17, the window's end: "a" at
// 3, "&#64;" at 4 to 9, "b" at 9, and the two characters of "&fjlig;" at
// 10 to 17.
DecodedWindow window() {
  return DecodedWindow(decode_references("<p>a&#64;b&fjlig;", false, ByteEncoding::utf8, 3, 17));
}

bool operator==(PageRange a, PageRange b) {
  return a.begin == b.begin && a.end == b.end;
}

bool operator==(TextRange a, TextRange b) {
  return a.begin == b.begin && a.end == b.end;
}

TEST(DecodedWindow, CharactersToTheirBytes) {
  const DecodedWindow decoded = window();
  ASSERT_EQ(decoded.text(), "a@bfj");
  const struct {
    TextRange characters;
    PageRange bytes;
  } cases[] = {
      {{0, 1}, {3, 4}},   {{1, 2}, {4, 9}},  {{0, 2}, {3, 9}},   {{2, 3}, {9, 10}},
      {{3, 4}, {10, 17}}, {{4, 5}, {10, 17}}, {{0, 5}, {3, 17}},  // the window's last character
  };
  for (const auto& c : cases) {
    const PageRange bytes = decoded.source_of(c.characters);
    EXPECT_TRUE(bytes == c.bytes) << c.characters.begin << " " << bytes.begin << "-" << bytes.end;
  }
}

TEST(DecodedWindow, BytesToTheirCharacters) {
  const DecodedWindow decoded = window();
  const struct {
    PageRange bytes;
    TextRange in, touched;
  } cases[] = {
      {{3, 4}, {0, 1}, {0, 1}},    // up to where a reference begins
      {{4, 9}, {1, 2}, {1, 2}},    // the reference whole
      {{5, 10}, {2, 3}, {1, 3}},   // from inside it
      {{4, 5}, {1, 2}, {1, 2}},    // its "&" alone
      {{9, 17}, {2, 5}, {2, 5}},   // to the window's end
      {{16, 17}, {5, 5}, {3, 5}},  // the last byte of a reference of two characters
      {{17, 17}, {5, 5}, {5, 5}},
  };
  for (const auto& c : cases) {
    const TextRange in = decoded.characters_in(c.bytes);
    const TextRange touched = decoded.touched_by(c.bytes);
    EXPECT_TRUE(in == c.in) << c.bytes.begin << "-" << c.bytes.end << ": " << in.begin << "-" << in.end;
    EXPECT_TRUE(touched == c.touched) << c.bytes.begin << "-" << c.bytes.end << ": " << touched.begin << "-"
                                      << touched.end;
  }
  EXPECT_EQ(decoded.character_at(3), 0u);
  EXPECT_EQ(decoded.character_at(11), 5u);
}

}  // namespace
