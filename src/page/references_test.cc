#include "references.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_view_literals;

TEST(DecodeReferences, AsTheTokenizerDecodes) {
  const struct {
    std::string_view source;
    bool in_attribute;
    std::string_view text;
  } cases[] = {
      {"jane&#64;example.org", false, "jane@example.org"},
      {"jane&#x40;example.org", false, "jane@example.org"},
      {"jane&#X40example.org", false, "jane\x80xample.org"},  // hex runs on: U+40E
      {"jane&#64example.org", false, "jane@example.org"},     // no ";" needed
      {"jane&commat;example.org", false, "jane@example.org"},
      {"jane&commatexample.org", false, "jane&commatexample.org"},  // not a legacy name
      {"&amp;&amp &AMP;", false, "&& &"},
      {"&notin; &not;in &notit", false, "\x80 \x80in \x80it"},
      {"&ampx", false, "&x"},
      {"&ampx", true, "&ampx"},  // a legacy name before a letter in an attribute
      {"&amp=", true, "&amp="},
      {"&amp-", true, "&-"},
      {"&amp;x", true, "&x"},
      {"&fjlig;", false, "fj"},
      {"&#0; &#x110000; &#128; &#x80; &#x7f;", false, "\x80 \x80 \x80 \x80 \x7f"},
      {"&#; &#x; &# &", false, "&#; &#x; &# &"},
      {"&#99999999999999999999;", false, "\x80"},
      // Beyond U+10FFFF is U+FFFD, however far: 2^32 + 64 is no "@".
      {"&#4294967360; &#x100000040;", false, "\x80 \x80"},
      // The longest legacy name, without its ";", six letters and more.
      {"&Eacutejane &micro5 &frac34x", false, "\x80jane \x80" "5 \x80x"},
      {"caf\xc3\xa9 \0"sv, false, "caf\x80\x80 \x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_references(c.source, c.in_attribute).text, c.text) << c.source;
  }
}

TEST(DecodeReferences, EachCharacterKnowsItsBytes) {
  const DecodedText decoded = decode_references("a&#64;&fjlig;b", false);
  ASSERT_EQ(decoded.text, "a@fjb");
  EXPECT_EQ(decoded.begin, (std::vector<std::size_t>{0, 1, 6, 6, 13}));
  EXPECT_EQ(decoded.end, (std::vector<std::size_t>{1, 6, 13, 13, 14}));
}

}  // namespace
