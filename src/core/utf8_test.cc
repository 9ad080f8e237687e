#include "utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// What a caller makes of text: the code point of each valid sequence, and
// each byte of what is not valid as its own value.
std::vector<std::uint32_t> characters_of(std::string_view text) {
  std::vector<std::uint32_t> values;
  while (!text.empty()) {
    const Utf8Character c = decode_utf8_or_byte(text);
    values.push_back(c.code_point);
    text.remove_prefix(c.length);
  }
  return values;
}

// UTF-8 as its definition builds it, surrogates included, so that the test
// can offer the decoder those too.
std::string encode(std::uint32_t code_point) {
  auto byte = [](std::uint32_t b) { return static_cast<char>(b); };
  if (code_point < 0x80) return {byte(code_point)};
  if (code_point < 0x800) return {byte(0xC0 | code_point >> 6), byte(0x80 | (code_point & 0x3F))};
  if (code_point < 0x10000) {
    return {byte(0xE0 | code_point >> 12), byte(0x80 | (code_point >> 6 & 0x3F)), byte(0x80 | (code_point & 0x3F))};
  }
  return {byte(0xF0 | code_point >> 18), byte(0x80 | (code_point >> 12 & 0x3F)), byte(0x80 | (code_point >> 6 & 0x3F)),
          byte(0x80 | (code_point & 0x3F))};
}

bool is_surrogate(std::uint32_t code_point) {
  return code_point >= 0xD800 && code_point <= 0xDFFF;
}

TEST(Utf8, CharactersAndStrayBytes) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::uint32_t> values;
  } cases[] = {
      {"ASCII", "Jo <a>", {'J', 'o', ' ', '<', 'a', '>'}},
      {"NUL", std::string(1, '\0'), {0}},
      {"two bytes", "Chlo\xC3\xA9", {'C', 'h', 'l', 'o', 0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"first and last of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
      {"overlong in two bytes", "\xC0\xAF\xC1\xBF", {0xC0, 0xAF, 0xC1, 0xBF}},
      {"overlong in three bytes", "\xE0\x80\xAF\xE0\x9F\xBF", {0xE0, 0x80, 0xAF, 0xE0, 0x9F, 0xBF}},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", {0xF0, 0x8F, 0xBF, 0xBF}},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},
      {"bytes that start nothing", "\xF5\x80\x80\x80\xFE\xFF", {0xF5, 0x80, 0x80, 0x80, 0xFE, 0xFF}},
      {"lone continuation bytes", "a\x80\xBF" "b", {'a', 0x80, 0xBF, 'b'}},
      {"cut short by the end", "\xF0\x9F\x98", {0xF0, 0x9F, 0x98}},
      {"cut short by ASCII", "\xE2\x82" "a\xC3" "b", {0xE2, 0x82, 'a', 0xC3, 'b'}},
      // The byte that ends an invalid subpart starts the next character.
      {"cut short by a lead byte", "\xE2\x82\xE2\x82\xAC\xC3\xC3\xA9", {0xE2, 0x82, 0x20AC, 0xC3, 0xE9}},
      {"a continuation too many", "\xC3\xA9\xA9", {0xE9, 0xA9}},
  };
  for (const auto& c : cases) EXPECT_EQ(characters_of(c.text), c.values) << c.name;
}

TEST(Utf8, TheTextEndsWhereItsViewEnds) {
  EXPECT_EQ(decode_utf8("").length, 0U);
  // Bytes beyond the view that would complete the sequence are not read.
  const std::string_view euro = "\xE2\x82\xAC";
  for (std::size_t length = 1; length < euro.size(); ++length) {
    EXPECT_EQ(decode_utf8(euro.substr(0, length)).length, 0U) << length;
    EXPECT_EQ(decode_utf8_or_byte(euro.substr(0, length)).code_point, 0xE2U) << length;
  }
}

// Every scalar value comes back from its encoding, with the encoding's
// length, and the same text after it is not read.
TEST(Utf8, EveryScalarValueRoundTrips) {
  for (std::uint32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    const std::string text = encode(code_point);
    const Utf8Character c = decode_utf8(text + "\xC3\xA9");
    if (is_surrogate(code_point)) {
      ASSERT_EQ(c.length, 0U) << code_point;
    } else {
      ASSERT_EQ(c.code_point, code_point);
      ASSERT_EQ(c.length, text.size()) << code_point;
    }
  }
}

// Of all texts of two and of three bytes, exactly the encodings of scalar
// values are taken as one character: nothing overlong, nothing made up.
TEST(Utf8, OnlyEncodingsOfScalarValuesAreCharacters) {
  for (std::size_t length : {2U, 3U}) {
    std::uint32_t characters = 0;
    for (std::uint32_t bits = 0; bits < 1U << (8 * length); ++bits) {
      std::string text;
      for (std::size_t i = length; i-- > 0;) text += static_cast<char>(bits >> (8 * i));
      const Utf8Character c = decode_utf8(text);
      if (c.length != length) continue;
      ASSERT_EQ(encode(c.code_point), text);
      ASSERT_FALSE(is_surrogate(c.code_point)) << text;
      ++characters;
    }
    // U+0080 to U+07FF; U+0800 to U+FFFF without the 2,048 surrogates.
    EXPECT_EQ(characters, length == 2 ? 0x780U : 0xF800U - 0x800U);
  }
}

TEST(Utf8, WellFormedOnly) {
  const std::string text = "a\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80";
  EXPECT_EQ(utf8_at(text, 1).code_point, U'\u00FC');
  EXPECT_EQ(utf8_at(text, 3).length, 3u);
  EXPECT_EQ(utf8_at(text, 6).code_point, U'\U0001F600');
  EXPECT_EQ(utf8_before(text, 10).length, 4u);
  EXPECT_EQ(utf8_before(text, 6).code_point, U'\u4E2D');
  EXPECT_EQ(utf8_before(text, 5).length, 0u);  // inside a character
  for (std::string bad : {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\xe4\xb8"}) {
    EXPECT_EQ(utf8_at(bad, 0).length, 0u) << bad.size();
  }
  for (char32_t code_point : {U'a', U'\u00FC', U'\u4E2D', U'\U0001F600'}) {
    char buffer[4];
    const std::size_t length = encode_utf8(code_point, buffer);
    const Utf8Character back = utf8_at(std::string(buffer, length), 0);
    EXPECT_EQ(back.code_point, code_point);
    EXPECT_EQ(back.length, length);
  }
}


TEST(Utf8, ValidWhole) {
  // At every position of ASCII text, where 64 or 8 bytes are skipped at a
  // time: a stray byte, a sequence cut short, a surrogate and an overlong
  // form are found wherever they stand, and characters of each length are
  // valid.
  const std::string invalid[] = {"\x80", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xFF"};
  const std::string valid[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x7F"};
  const std::string ascii(80, 'a');  // past a 64-byte step and some 8-byte ones
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    for (const std::string& bytes : invalid) {
      EXPECT_FALSE(is_valid_utf8(ascii.substr(0, at) + bytes + ascii.substr(at))) << at;
    }
    for (const std::string& bytes : valid) {
      EXPECT_TRUE(is_valid_utf8(ascii.substr(0, at) + bytes + ascii.substr(at))) << at;
    }
  }
  // As decode_utf8 reads them: every lead byte with every second byte, and
  // a third and fourth that continue it or not.
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned second = 0; second <= 0xFF; ++second) {
      for (const char* rest : {"", "\x80", "\xBF\x80", "\x80" "a", "a"}) {
        const std::string text = std::string{static_cast<char>(lead), static_cast<char>(second)} + rest;
        bool whole = true;
        for (std::string_view left = text; whole && !left.empty();) {
          const std::size_t length = decode_utf8(left).length;
          whole = length != 0;
          left.remove_prefix(length);
        }
        EXPECT_EQ(is_valid_utf8(text), whole) << lead << " " << second << " " << rest;
      }
    }
  }
  EXPECT_TRUE(is_valid_utf8(""));
  // Its view's end is the text's: the byte after it is not looked at.
  EXPECT_FALSE(is_valid_utf8(std::string_view("a\xC3\xA9", 2)));
}

}  // namespace
