/*
 * Checks the kinds of sample code points, and the UTF-8 functions against each other. One string
 * holds characters of one to four bytes, read from both sides. Malformed bytes must give length 0,
 * and encoded code points must decode to themselves.
 */
#include "unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharacterKind, LettersMarksAndNumbersOfAnyScript) {
  for (char32_t letter : {U'\u00FC', U'\u00E9', U'\u0436', U'\u4E2D', U'\u0915', U'\u093F', U'\u0301', U'\u00AA'}) {
    EXPECT_EQ(character_kind(letter), CharacterKind::letter) << static_cast<unsigned>(letter);
  }
  for (char32_t number : {U'\u0663', U'\u00B2', U'\u2167', U'\U0001D7CE'}) {
    EXPECT_EQ(character_kind(number), CharacterKind::number) << static_cast<unsigned>(number);
  }
  for (char32_t other : {U'\u00A0', U'\u00AB', U'\u00D7', U'\u2019', U'\uFFFD', U'\u3000', U'\U0001F600'}) {
    EXPECT_EQ(character_kind(other), CharacterKind::other) << static_cast<unsigned>(other);
  }
}

TEST(Utf8, WellFormedOnly) {
  // The characters start at 0, 1, 3 and 6, and the string ends at 10.
  const std::string text = "a\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80";
  EXPECT_EQ(utf8_at(text, 1).code_point, U'\u00FC');
  EXPECT_EQ(utf8_at(text, 3).length, 3u);
  EXPECT_EQ(utf8_at(text, 6).code_point, U'\U0001F600');
  EXPECT_EQ(utf8_before(text, 10).length, 4u);
  EXPECT_EQ(utf8_before(text, 6).code_point, U'\u4E2D');
  EXPECT_EQ(utf8_before(text, 5).length, 0u);  // inside a character
  // A stray continuation byte, two overlong forms, a surrogate, a value above U+10FFFF, and two
  // characters cut short.
  for (std::string bad : {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\xe4\xb8"}) {
    EXPECT_EQ(utf8_at(bad, 0).length, 0u) << bad.size();
  }
  // One code point for each encoded length, 1 to 4.
  for (char32_t code_point : {U'a', U'\u00FC', U'\u4E2D', U'\U0001F600'}) {
    char buffer[4];
    const std::size_t length = encode_utf8(code_point, buffer);
    const Utf8Character back = utf8_at(std::string(buffer, length), 0);
    EXPECT_EQ(back.code_point, code_point);
    EXPECT_EQ(back.length, length);
  }
}

}  // namespace
