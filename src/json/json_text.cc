#include "json_text.h"

#include "core/ascii.h"
#include "core/utf8.h"

namespace {

bool is_ws(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return to_ascii_lower(c) - 'a' + 10;
}

// The four hex digits after a "\u" at text[at], which the caller knows
// are there.
char32_t hex4_at(std::string_view text, std::size_t at) {
  char32_t value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) value = value * 16 + static_cast<char32_t>(hex_value(text[i]));
  return value;
}

bool is_high_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The grammar's rules, each a function of the same name, reading from at_.
// A value inside an array or an object does not call value() again: the
// open arrays and objects are a stack of their opening brackets, and
// value() goes on with the innermost after each value it reads.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonText JSON_text() {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    ws();
    if (value()) {
      ws();
      if (at_ < text_.size()) fail("text after the value");
    }
    if (result_.error.what.empty()) result_.valid = true;
    return std::move(result_);
  }

 private:
  bool fail(std::string_view what) {
    if (result_.error.what.empty()) result_.error = {at_, what};
    return false;
  }
  bool at(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool take(char c) {
    if (!at(c)) return false;
    ++at_;
    return true;
  }
  void ws() {
    while (at_ < text_.size() && is_ws(text_[at_])) ++at_;
  }

  bool value();
  bool end_or_value_separator();
  bool begin_array_or_object();
  bool member();
  bool scalar();
  bool literal(std::string_view name);
  bool number();
  bool digits();
  bool string();
  bool char_();
  bool escape();

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<char> open_;  // "[" and "{" of the arrays and objects open
  JsonText result_;
};

// value = false / null / true / object / array / number / string, the
// arrays and objects read through to their ends.  In [1,{"a":[]}] one turn
// reads "[" (open: "["), the next 1 and ",", the next "{" and "a": (open:
// "[{"), the last the empty "[]", and then "}" and "]".
bool Reader::value() {
  for (;;) {
    ws();
    if (at('[') || at('{')) {
      if (!begin_array_or_object()) return false;
      if (open_.back() != '\0') continue;
      open_.pop_back();  // empty: "[]" or "{}"
    } else if (!scalar()) {
      return false;
    }
    if (!end_or_value_separator()) return false;
    if (open_.empty()) return true;
  }
}

// After a value: the ends of the arrays and objects that it ends, up to a
// value-separator, which the next value follows (after a member's name in
// an object); true once a value is due or no array or object is open.
bool Reader::end_or_value_separator() {
  while (!open_.empty()) {
    ws();
    const bool in_object = open_.back() == '{';
    if (take(',')) return !in_object || member();
    if (!take(in_object ? '}' : ']')) return fail(in_object ? "expected ',' or '}'" : "expected ',' or ']'");
    open_.pop_back();
  }
  return true;
}

// begin-array or begin-object, and what follows it: its end at once (an
// empty one, marked "\0" on the stack for value() to take off), or in an
// object its first member's name.
bool Reader::begin_array_or_object() {
  const char bracket = text_[at_++];
  ws();
  if (take(bracket == '[' ? ']' : '}')) {
    open_.push_back('\0');
    return true;
  }
  open_.push_back(bracket);
  return bracket == '[' || member();
}

// member = string name-separator value: the string and the ":", after
// which value() reads the value.
bool Reader::member() {
  ws();
  if (!at('"')) return fail("expected a member's name");
  if (!string()) return false;
  ws();
  return take(':') || fail("expected ':'");
}

bool Reader::scalar() {
  if (at_ >= text_.size()) return fail("the text ends where a value is due");
  switch (text_[at_]) {
    case '"': return string();
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default: return number();
  }
}

bool Reader::literal(std::string_view name) {
  if (!text_.substr(at_).starts_with(name)) return fail("expected a value");
  at_ += name.size();
  return true;
}

// number = [ minus ] int [ frac ] [ exp ]; int = zero / ( digit1-9 *DIGIT )
bool Reader::number() {
  const bool minus = take('-');
  if (take('0')) {
    if (at_ < text_.size() && is_ascii_digit(text_[at_])) return fail("a number with a leading zero");
  } else if (!digits()) {
    return fail(minus ? "a number without digits" : "expected a value");
  }
  if (take('.') && !digits()) return fail("a number without digits after its '.'");
  if (take('e') || take('E')) {
    if (!take('+')) take('-');
    if (!digits()) return fail("a number without digits in its exponent");
  }
  return true;
}

bool Reader::digits() {
  const std::size_t begin = at_;
  while (at_ < text_.size() && is_ascii_digit(text_[at_])) ++at_;
  return at_ > begin;
}

// string = quotation-mark *char quotation-mark
bool Reader::string() {
  ++at_;
  const std::size_t begin = at_;
  for (;;) {
    if (at_ >= text_.size()) return fail("a string that the text ends in");
    if (text_[at_] == '"') break;
    if (!char_()) return false;
  }
  result_.strings.push_back({begin, at_});
  ++at_;
  return true;
}

// char = unescaped / escape: a run of ASCII at once, a character beyond it
// as well-formed UTF-8.
bool Reader::char_() {
  const unsigned char c = static_cast<unsigned char>(text_[at_]);
  if (c == '\\') return escape();
  if (c < 0x20) return fail("a control character in a string");
  if (c < 0x80) {
    ++at_;
    return true;
  }
  const std::size_t length = decode_utf8(text_.substr(at_)).length;
  if (length == 0) return fail("bytes that are not UTF-8");
  at_ += length;
  return true;
}

// escape = "\" ( %x22 / %x5C / %x2F / %x62 / %x66 / %x6E / %x72 / %x74 /
// %x75 4HEXDIG )
bool Reader::escape() {
  if (at_ + 1 >= text_.size()) return fail("a string that the text ends in");
  const char c = text_[at_ + 1];
  if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) {
    at_ += 2;
    return true;
  }
  if (c != 'u') return fail("an escape that JSON has not");
  for (std::size_t i = at_ + 2; i < at_ + 6; ++i) {
    if (i >= text_.size() || !is_ascii_hex_digit(text_[i])) return fail("a \\u escape without four hex digits");
  }
  at_ += 6;
  return true;
}

}  // namespace

JsonText read_json_text(std::string_view text) {
  return Reader(text).JSON_text();
}

JsonChar json_char_at(std::string_view text, std::size_t at) {
  if (text[at] != '\\') {
    const Utf8Character character = decode_utf8_or_byte(text.substr(at));
    return {character.length, character.code_point, false};
  }
  constexpr std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
  if (const std::size_t k = simple.find(text[at + 1]); k != std::string_view::npos) {
    return {2, static_cast<char32_t>(meaning[k]), false};
  }
  const char32_t unit = hex4_at(text, at);
  if (is_high_surrogate(unit) && text.size() >= at + 12 && text.substr(at + 6, 2) == "\\u") {
    const char32_t low = hex4_at(text, at + 6);
    if (is_low_surrogate(low)) return {12, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), false};
  }
  return {6, unit, is_high_surrogate(unit) || is_low_surrogate(unit)};
}

DecodedText decode_json_string(std::string_view text, JsonString string, std::size_t offset) {
  DecodedText decoded;
  decoded.text.reserve(string.end - string.begin);
  for (std::size_t at = string.begin; at < string.end;) {
    const JsonChar c = json_char_at(text, at);
    char utf8[4];
    const std::string_view characters =
        c.lone_surrogate ? std::string_view(&unread_character, 1) : std::string_view(utf8, encode_utf8(c.code_point, utf8));
    decoded.append(characters, offset + at, offset + at + c.length);
    at += c.length;
  }
  return decoded;
}
