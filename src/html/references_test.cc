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

// Each unit from a place on as "AT-END:CHARACTERS", one after another.
std::string units_read(std::string_view source, bool in_attribute, std::size_t from) {
  std::string read;
  for (const SourceUnit& unit : SourceUnits(source, in_attribute, ByteEncoding::utf8, from)) {
    read += std::to_string(unit.at) + "-" + std::to_string(unit.end()) + ":";
    read.append(unit.decoded.characters()).append(" ");
  }
  return read;
}

TEST(SourceUnits, EachUnitWholeToTheSourcesEnd) {
  const struct {
    std::string_view source;
    bool in_attribute;
    std::size_t from;
    std::string_view units;
  } cases[] = {
      {"x&amp;&#64&ampy", false, 1, "1-6:& 6-10:@ 10-14:& 14-15:y "},
      {"x&amp;&#64&ampy", true, 10, "10-11:& 11-12:a 12-13:m 13-14:p 14-15:y "},
      // A reference, or a character's UTF-8, cut by the source's end.
      {"a&#6", false, 0, "0-1:a 1-4:\x06 "},
      {"a\xc3\xa9\xc3", false, 1, "1-3:\u00E9 3-4:\x80 "},
      {"a&#64;", false, 6, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(units_read(c.source, c.in_attribute, c.from), c.units) << c.source;
}

}  // namespace
