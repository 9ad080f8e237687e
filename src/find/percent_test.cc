#include "percent.h"

#include <gtest/gtest.h>

#include <string>

#include "html/references.h"

namespace {

// The page's text decoded as the finding decodes a window of it: its
// references, then its percent-encoding; and the page's bytes of each
// decoded character, "|" between them.
std::string decoded_with_sources(std::string_view page) {
  DecodedText text = decode_references(page, false, ByteEncoding::utf8, 0, page.size());
  percent_decode(page, text);
  std::string out = text.text + " ";
  for (std::size_t k = 0; k < text.text.size(); ++k) {
    if (k > 0 && text.begin[k] == text.begin[k - 1]) continue;
    out += std::string(page.substr(text.begin[k], text.end[k] - text.begin[k])) + "|";
  }
  return out;
}

TEST(PercentDecode, HexOfUtf8AsThePageWritesIt) {
  const struct {
    std::string_view page, decoded;
  } cases[] = {
      {"j%40x", "j@x j|%40|x|"},
      {"%6Ao", "jo %6A|o|"},
      {"%c3%A9!", "\xc3\xa9! %c3%A9|!|"},
      // One pass; a lone lead byte, a cut sequence, no hex, an overlong
      // form stay as they are.
      {"%2540", "%40 %25|4|0|"},
      {"%C3x", "%C3x %|C|3|x|"},
      {"%4", "%4 %|4|"},
      {"%zz", "%zz %|z|z|"},
      {"%C0%80", "%C0%80 %|C|0|%|8|0|"},
      // A reference is not the page's own "%" or digit.
      {"&#37;40 %&#52;0", "%40 %40 &#37;|4|0| |%|&#52;|0|"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded_with_sources(c.page), c.decoded) << c.page;
  DecodedText none = decode_references("a@b.co 100%", false, ByteEncoding::utf8, 0, 11);
  EXPECT_FALSE(percent_decode("a@b.co 100%", none));
  EXPECT_EQ(none.text, "a@b.co 100%");
}

TEST(PercentAtSign, EndsOfPercentFortyAsOnePassReadsThem) {
  const struct {
    std::u32string_view characters;
    std::string_view ends;  // "^" under each character that ends a "%40"
  } cases[] = {
      {U"jo%40x", "    ^ "},
      {U"%%40%2540", "   ^     "},
      {U"%4%40", "    ^"},
      {U"%4x40", "     "},
  };
  for (const auto& c : cases) {
    PercentAtSign percent;
    std::string ends;
    for (char32_t ch : c.characters) ends += percent.next(ch) ? '^' : ' ';
    EXPECT_EQ(ends, c.ends);
  }
}

}  // namespace
