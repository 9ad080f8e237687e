/*
 * Checks sample code points of each kind against the table, some of them beyond the BMP.
 */
#include "unicode.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterKind, LettersMarksAndNumbersOfAnyScript) {
  // U+093F and U+0301 are combining marks, which count as letters.
  for (char32_t letter : {U'\u00FC', U'\u00E9', U'\u0436', U'\u4E2D', U'\u0915', U'\u093F', U'\u0301', U'\u00AA'}) {
    EXPECT_EQ(character_kind(letter), CharacterKind::letter) << static_cast<unsigned>(letter);
  }
  for (char32_t number : {U'\u0663', U'\u00B2', U'\u2167', U'\U0001D7CE'}) {
    EXPECT_EQ(character_kind(number), CharacterKind::number) << static_cast<unsigned>(number);
  }
  // U+00D7 stands between the letters U+00D6 and U+00D8, so a range running across it would fail
  // here.
  for (char32_t other : {U'\u00A0', U'\u00AB', U'\u00D7', U'\u2019', U'\uFFFD', U'\u3000', U'\U0001F600'}) {
    EXPECT_EQ(character_kind(other), CharacterKind::other) << static_cast<unsigned>(other);
  }
}

}  // namespace
