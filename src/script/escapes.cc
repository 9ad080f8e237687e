/*
 * Reads the text of a string or template literal as units and decodes it to UTF-8.
 * read_literal_unit takes a plain character through utf8_at and hands a backslash to escape, which
 * picks the reader for each form; surrogate halves are joined only afterwards. decode_literal_text
 * walks a range with it, appending each result together with the source offsets it came from. The
 * functions share no state, and a bad escape is reported through the unit's type with a nonzero
 * length, so the walk still moves on.
 */
#include "escapes.h"

#include "core/utf8.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A NUL fails every digit, brace and terminator test here, so callers can look ahead past the end
// without a bounds check.
char at_or_nul(std::string_view text, std::size_t at) { return at < text.size() ? text[at] : '\0'; }

// The length of the LineTerminatorSequence at text[at], 0 if none is there.
std::size_t line_terminator_length(std::string_view text, std::size_t at) {
  const char c = at_or_nul(text, at);
  if (c == '\n') return 1;
  if (c == '\r') return at_or_nul(text, at + 1) == '\n' ? 2 : 1;
  // U+2028 and U+2029 in UTF-8. substr throws if at is beyond text.size(), so callers must keep at
  // within it.
  if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") return 3;
  return 0;
}

LiteralUnit invalid(std::size_t length) { return {LiteralUnit::invalid, length}; }

// "\uHHHH" or "\u{H...}" from the backslash at text[at]: its code point and
// length, or invalid.
LiteralUnit unicode_escape(std::string_view text, std::size_t at) {
  if (at_or_nul(text, at + 2) == '{') {
    char32_t value = 0;
    std::size_t k = at + 3;
    for (; k < text.size() && hex_value(text[k]) >= 0; ++k) {
      value = value * 16 + static_cast<char32_t>(hex_value(text[k]));
      if (value > 0x10FFFF) return invalid(k - at);
    }
    if (k == at + 3 || at_or_nul(text, k) != '}') return invalid(k - at);
    return {LiteralUnit::character, k + 1 - at, value};
  }
  char32_t value = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = hex_value(at_or_nul(text, k));
    if (digit < 0) return invalid(k - at);
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return {LiteralUnit::character, 6, value};
}

// A legacy octal escape from the backslash at text[at], whose next byte is
// an octal digit: "\0" to "\377" as long as the digits go and the value
// stays below 256 ("\400" is "\40" and "0").
LiteralUnit legacy_octal_escape(std::string_view text, std::size_t at) {
  // A first digit above 3 would pass 255 with three digits: "\477" is "\47" (4 * 8 + 7 = 39) and
  // then "7".
  const std::size_t most = text[at + 1] <= '3' ? 3 : 2;
  char32_t value = 0;
  std::size_t k = at + 1;
  for (; k < at + 1 + most && is_octal_digit(at_or_nul(text, k)); ++k) value = value * 8 + (text[k] - '0');
  LiteralUnit unit{LiteralUnit::character, k - at, value};
  unit.legacy = true;
  return unit;
}

// The escape sequence at the backslash text[at], surrogate pairs apart.
LiteralUnit escape(std::string_view text, std::size_t at, LiteralKind kind) {
  if (at + 1 >= text.size()) return invalid(1);
  const char c = text[at + 1];
  // Comes before the fallback at the end, which would otherwise take the terminator as a character
  // standing for itself. A CR LF goes as one, giving length 3.
  if (const std::size_t terminator = line_terminator_length(text, at + 1); terminator != 0) {
    return {LiteralUnit::line_continuation, 1 + terminator};
  }
  switch (c) {
    case 'b': return {LiteralUnit::character, 2, U'\b'};
    case 'f': return {LiteralUnit::character, 2, U'\f'};
    case 'n': return {LiteralUnit::character, 2, U'\n'};
    case 'r': return {LiteralUnit::character, 2, U'\r'};
    case 't': return {LiteralUnit::character, 2, U'\t'};
    case 'v': return {LiteralUnit::character, 2, U'\v'};
    case 'x': {
      const int high = hex_value(at_or_nul(text, at + 2));
      // low is -1 when high failed, so one test covers both digits. The length stops before the
      // offending byte: "\x4G" is invalid with length 3, and "G" is the next unit.
      const int low = high < 0 ? -1 : hex_value(at_or_nul(text, at + 3));
      if (low < 0) return invalid(high < 0 ? 2 : 3);
      return {LiteralUnit::character, 4, static_cast<char32_t>(high * 16 + low)};
    }
    case 'u': return unicode_escape(text, at);
    default: break;
  }
  // "\0" with no digit after it is NUL in every kind of literal; "\08" goes on to the legacy
  // rules.
  if (c == '0' && !is_digit(at_or_nul(text, at + 2))) return {LiteralUnit::character, 2, 0};
  if (is_digit(c)) {
    if (kind != LiteralKind::sloppy_string) return invalid(2);
    if (c == '8' || c == '9') {
      LiteralUnit unit{LiteralUnit::character, 2, static_cast<char32_t>(c)};
      unit.legacy = true;
      return unit;
    }
    return legacy_octal_escape(text, at);
  }
  // A NonEscapeCharacter stands for itself.
  const Utf8Character character = utf8_at(text, at + 1);
  if (character.length == 0) return {LiteralUnit::unread, 2};
  return {LiteralUnit::character, 1 + character.length, character.code_point};
}

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

LiteralUnit read_literal_unit(std::string_view text, std::size_t at, LiteralKind kind) {
  if (text[at] != '\\') {
    const Utf8Character character = utf8_at(text, at);
    if (character.length == 0) return {LiteralUnit::unread, 1};
    return {LiteralUnit::character, character.length, character.code_point};
  }
  LiteralUnit unit = escape(text, at, kind);
  if (unit.type != LiteralUnit::character) return unit;
  // If no low half follows, the second escape is left for the next call to read as its own unit.
  if (is_high_surrogate(unit.code_point) && text.substr(at + unit.length, 2) == "\\u") {
    const LiteralUnit low = unicode_escape(text, at + unit.length);
    if (low.type == LiteralUnit::character && is_low_surrogate(low.code_point)) {
      const char32_t pair = 0x10000 + ((unit.code_point - 0xD800) << 10) + (low.code_point - 0xDC00);
      return {LiteralUnit::character, unit.length + low.length, pair};
    }
  }
  if (is_high_surrogate(unit.code_point) || is_low_surrogate(unit.code_point)) {
    return {LiteralUnit::unread, unit.length};
  }
  return unit;
}

DecodedText decode_literal_text(std::string_view text, std::size_t begin, std::size_t end, LiteralKind kind) {
  DecodedText decoded;
  // No unit decodes to more bytes than it takes in the source, so the source length is enough.
  decoded.text.reserve(end - begin);
  decoded.begin.reserve(end - begin);
  decoded.end.reserve(end - begin);
  for (std::size_t at = begin; at < end;) {
    LiteralUnit unit = read_literal_unit(text, at, kind);
    // A template's CR LF is one LF.
    if (kind == LiteralKind::template_text && text[at] == '\r') {
      // Both bytes of a CR LF map to the single LF. An escaped CR does not come here, since its
      // unit starts at the backslash.
      unit.length = text.substr(at, 2) == "\r\n" ? 2 : 1;
      unit.code_point = U'\n';
    }
    const std::size_t next = at + unit.length;
    switch (unit.type) {
      case LiteralUnit::character: {
        char utf8[4];
        decoded.append({utf8, encode_utf8(unit.code_point, utf8)}, at, next);
        break;
      }
      case LiteralUnit::line_continuation: break;
      case LiteralUnit::unread:
      case LiteralUnit::invalid: decoded.append({&unread_character, 1}, at, next); break;
    }
    at = next;
  }
  return decoded;
}
