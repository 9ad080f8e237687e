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

TEST(LastAtSignCandidate, EveryPlaceTheDecoderReadsAnAtSign) {
  constexpr std::size_t none = std::string_view::npos;
  const struct {
    std::string_view text;
    std::size_t last;
  } cases[] = {
      {"", none},
      {"no address here &amp; &#65; &#x41;", none},
      {"a@b", 1},
      {"@ and &commat;", 6},
      {"&commat", 0},  // the decoder takes no legacy form, the finder is not sure
      {"x &#64;", 2},
      {"x &#64", 2},  // no ";" needed
      {"x &#00000064;", 2},
      {"x &#x40;", 2},
      {"x &#X0040", 2},
      {"x &#x40g", 2},     // "g" is no hex digit: the number ends before it
      {"x &#640;", none},  // another number
      {"x &#x40a;", none},
      {"x &#x4", none},
      {"x &#6", none},
      {"&#64; then @", 11},
      {"@ then &#x40;&#64", 13},
      {"&#x40; &#641;", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(last_at_sign_candidate(c.text), c.last) << c.text;
    // Wherever the decoder reads an "@", there is a candidate.
    const DecodedText decoded = decode_references(c.text, false);
    if (decoded.text.find('@') != std::string::npos) {
      EXPECT_NE(last_at_sign_candidate(c.text), none) << c.text;
    }
  }
}

}  // namespace
