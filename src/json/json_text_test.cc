/*
 * Checks the JSON reader on whole texts: which it accepts, where and why it refuses the others,
 * and what its strings decode to. The tests of grammar and nesting mostly go through read(), which
 * turns a result into one line of text, so a case is just an input and the line expected of it.
 * The decoding test calls read_json_text() first and hands a string it found to
 * decode_json_string(), which relies on a string already checked.
 */
#include "json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The strings of a valid text as "{bytes}" one after the other, or
// "invalid at N: what".
std::string read(std::string_view text) {
  const JsonText json = read_json_text(text);
  if (!json.valid) return "invalid at " + std::to_string(json.error.at) + ": " + std::string(json.error.what);
  std::string out;
  // The bytes are shown as they stand in the text, escapes not decoded. An empty string still
  // shows as "{}", so it differs from a text without strings, which gives "".
  for (const JsonString& string : json.strings) {
    out += '{';
    out.append(text.substr(string.begin, string.end - string.begin));
    out += '}';
  }
  return out;
}

// Names and values are listed alike, in the order their closing quotation marks are read.
TEST(JsonText, ValidTexts) {
  const struct {
    std::string text;
    std::string_view strings;
  } cases[] = {
      {"0", ""},
      {" \t\r\n-0.5e+10 ", ""},
      {"[1, -2, 3.25, 4E-2, 0e0, 10, true, false, null]", ""},
      {"\"\"", "{}"},
      {"{\"a\": \"b\", \"c\": [\"d\", {}], \"e\": {\"f\": []}}", "{a}{b}{c}{d}{e}{f}"},
      {"[[],{},[[]],{\"\":{}}]", "{}"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\\udc00\"", R"({\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\udc00})"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBF\"", "{caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBF}"},
      // A byte order mark is passed over.
      {"\xEF\xBB\xBF{\"a\":1}", "{a}"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.strings) << c.text;
}

// N is the byte the reader stood at when it failed. A literal or an escape is checked before it is
// passed, so "tru" fails at 0 and a bad escape at its backslash; digits are passed as they are
// read, so "01" fails at 1, after the zero.
TEST(JsonText, InvalidTexts) {
  const struct {
    // Owns its bytes because one case is built with the s suffix: that keeps all five bytes around
    // its NUL, and a view of that temporary would dangle.
    std::string text;
    std::string_view error;
  } cases[] = {
      {"", "invalid at 0: the text ends where a value is due"},
      {"  ", "invalid at 2: the text ends where a value is due"},
      {"[1,]", "invalid at 3: expected a value"},
      {"[1 2]", "invalid at 3: expected ',' or ']'"},
      {"{\"a\" 1}", "invalid at 5: expected ':'"},
      {"{\"a\":1,}", "invalid at 7: expected a member's name"},
      {"{'a':1}", "invalid at 1: expected a member's name"},
      {"{\"a\":1]", "invalid at 6: expected ',' or '}'"},
      {"[1", "invalid at 2: expected ',' or ']'"},
      {"1 2", "invalid at 2: text after the value"},
      {"01", "invalid at 1: a number with a leading zero"},
      {"-", "invalid at 1: a number without digits"},
      {"1.", "invalid at 2: a number without digits after its '.'"},
      {".5", "invalid at 0: expected a value"},
      {"1e", "invalid at 2: a number without digits in its exponent"},
      {"+1", "invalid at 0: expected a value"},
      {"tru", "invalid at 0: expected a value"},
      {"True", "invalid at 0: expected a value"},
      {"NaN", "invalid at 0: expected a value"},
      {"\"a", "invalid at 2: a string that the text ends in"},
      {"\"a\\", "invalid at 2: a string that the text ends in"},
      {"\"a\tb\"", "invalid at 2: a control character in a string"},
      {"\"a\0b\""s, "invalid at 2: a control character in a string"},
      {"\"\\x41\"", "invalid at 1: an escape that JSON has not"},
      {"\"\\'\"", "invalid at 1: an escape that JSON has not"},
      {"\"\\u12G4\"", "invalid at 1: a \\u escape without four hex digits"},
      {"\"\\u12", "invalid at 1: a \\u escape without four hex digits"},
      // Not UTF-8: a stray byte, an overlong form, a surrogate's bytes.
      {"\"\xE9\"", "invalid at 1: bytes that are not UTF-8"},
      {"\"\xC0\xAF\"", "invalid at 1: bytes that are not UTF-8"},
      {"\"\xED\xA0\x80\"", "invalid at 1: bytes that are not UTF-8"},
      {"[\xC3\xA9]", "invalid at 1: expected a value"},
      // A byte order mark only at the start, and only once.
      {" \xEF\xBB\xBF{}", "invalid at 1: expected a value"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "invalid at 3: expected a value"},
      // JSON's white space is four characters: no form feed, no NBSP.
      {"\f1", "invalid at 0: expected a value"},
      {"[1,\xC2\xA0" "2]", "invalid at 3: expected a value"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.error) << c.text;
}

// Arrays and objects nested a million deep take no stack of calls.
TEST(JsonText, DeepNesting) {
  constexpr std::size_t depth = 1'000'000;
  const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(read_json_text(arrays).valid);
  // Every bracket is taken before the error, so it lies at the text's length.
  EXPECT_EQ(read(std::string(depth, '[')), "invalid at 1000000: the text ends where a value is due");
  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "\"x\"" + std::string(depth, '}');
  const JsonText json = read_json_text(objects);
  EXPECT_TRUE(json.valid);
  // One name "a" for each object, and the innermost value "x".
  EXPECT_EQ(json.strings.size(), depth + 1);
  // One array is still open when the "}" comes, as the last of 2 * depth bytes, hence at 2 * depth
  // - 1.
  EXPECT_EQ(read(std::string(depth, '[') + std::string(depth - 1, ']') + "}"),
            "invalid at " + std::to_string(2 * depth - 1) + ": expected ',' or ']'");
}

// The value of each string, and where each of its bytes came from.
TEST(JsonText, DecodedStrings) {
  const struct {
    std::string_view text;
    std::string_view value;
    std::vector<std::size_t> begin, end;
  } cases[] = {
      {R"("ab")", "ab", {1, 2}, {2, 3}},
      {R"("\n\u0041")", "\nA", {1, 3}, {3, 9}},
      {"\"\xC3\xA9x\"", "\xC3\xA9x", {1, 1, 3}, {3, 3, 4}},
      // A surrogate pair is one character of four bytes, from both escapes.
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80", {1, 1, 1, 1}, {13, 13, 13, 13}},
      // A lone surrogate, high or low, is a character not read.
      {R"("\ud800a")", "\x80" "a", {1, 7}, {7, 8}},
      {R"("\udc00\ud800\u0041")", "\x80\x80" "A", {1, 7, 13}, {7, 13, 19}},
      {R"("\ud800\\u0041")", "\x80\\u0041", {1, 7, 9, 10, 11, 12, 13}, {7, 9, 10, 11, 12, 13, 14}},
  };
  for (const auto& c : cases) {
    const JsonText json = read_json_text(c.text);
    ASSERT_TRUE(json.valid) << c.text;
    // Stops the test here on a mismatch, since strings[0] is read next.
    ASSERT_EQ(json.strings.size(), 1u) << c.text;
    // An offset other than zero shows that it is added to both ends of each range; the tables
    // above count from 0, so 100 is added to their copies below.
    const DecodedText decoded = decode_json_string(c.text, json.strings[0], 100);
    EXPECT_EQ(decoded.text, c.value) << c.text;
    std::vector<std::size_t> begin = c.begin, end = c.end;
    for (std::size_t& offset : begin) offset += 100;
    for (std::size_t& offset : end) offset += 100;
    EXPECT_EQ(decoded.begin, begin) << c.text;
    EXPECT_EQ(decoded.end, end) << c.text;
  }
}

}  // namespace
