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
      {"jane&#X40example.org", false, "jane\u040Example.org"},  // hex runs on: U+40E
      {"jane&#64example.org", false, "jane@example.org"},     // no ";" needed
      {"jane&commat;example.org", false, "jane@example.org"},
      {"jane&commatexample.org", false, "jane&commatexample.org"},  // not a legacy name
      {"&amp;&amp &AMP;", false, "&& &"},
      {"&notin; &not;in &notit", false, "\u2209 \u00ACin \u00ACit"},
      {"&ampx", false, "&x"},
      {"&ampx", true, "&ampx"},  // a legacy name before a letter in an attribute
      {"&amp=", true, "&amp="},
      {"&amp-", true, "&-"},
      {"&amp;x", true, "&x"},
      {"&fjlig;", false, "fj"},
      // The numeric character reference end state: U+FFFD for none, windows-1252's
      // characters for 0x80 to 0x9F.
      {"&#0; &#x110000; &#xD800; &#128; &#x9F; &#x81; &#x7f;", false,
       "\uFFFD \uFFFD \uFFFD \u20AC \u0178 \u0081 \x7f"},
      {"&#; &#x; &# &", false, "&#; &#x; &# &"},
      {"&#99999999999999999999;", false, "\uFFFD"},
      // Beyond U+10FFFF is U+FFFD, however far: 2^32 + 64 is no "@".
      {"&#4294967360; &#x100000040;", false, "\uFFFD \uFFFD"},
      // The longest legacy name, without its ";", six letters and more.
      {"&Eacutejane &micro5 &frac34x", false, "\u00C9jane \u00B5" "5 \u00BEx"},
      {"caf\xc3\xa9 \0"sv, false, "caf\x80\x80 \x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_references(c.source, c.in_attribute, ByteEncoding::unread).text, c.text) << c.source;
  }
}

TEST(DecodeReferences, ThePagesBytesInItsEncoding) {
  EXPECT_EQ(decode_references("caf\xc3\xa9 \xff\xc3 \0x"sv, false, ByteEncoding::utf8).text, "caf\u00E9 \x80\x80 \x80x");
  EXPECT_EQ(decode_references("caf\xe9 \x80\x81\xff"sv, false, ByteEncoding::windows_1252).text,
            "caf\u00E9 \u20AC\u0081\u00FF");
  const DecodedText decoded = decode_references("\xc3\xbc&uuml;", false, ByteEncoding::utf8);
  EXPECT_EQ(decoded.begin, (std::vector<std::size_t>{0, 0, 2, 2}));
  EXPECT_EQ(decoded.end, (std::vector<std::size_t>{2, 2, 8, 8}));
}

TEST(DecodeReferences, EachCharacterKnowsItsBytes) {
  const DecodedText decoded = decode_references("a&#64;&fjlig;b", false, ByteEncoding::utf8);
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
    const DecodedText decoded = decode_references(c.text, false, ByteEncoding::utf8, 0, std::string_view(c.text).size());
    if (decoded.text.find('@') != std::string::npos) {
      EXPECT_NE(last_at_sign_candidate(c.text), none) << c.text;
    }
  }
}

}  // namespace
