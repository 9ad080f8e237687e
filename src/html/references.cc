#include "references.h"

#include <algorithm>
#include <cstdint>

#include "core/ascii.h"
#include "entities.h"
#include "core/utf8.h"

namespace {

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What windows-1252 has at 0x80 to 0x9F, where Latin-1 has controls; the
// numeric character reference end state maps those references the same way.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

DecodedUnit unit_of(std::size_t length, char32_t code_point) {
  DecodedUnit unit{length, {}, {}, 0};
  unit.code_length = static_cast<unsigned char>(encode_utf8(code_point, unit.code));
  return unit;
}

DecodedUnit unread(std::size_t length) {
  return {length, {}, {unread_character}, 1};
}

// A page byte beyond ASCII, or NUL, which never reaches the document as
// itself: the tree builder drops it or makes it U+FFFD.
DecodedUnit page_character(std::string_view source, std::size_t at, ByteEncoding encoding) {
  const unsigned char byte = static_cast<unsigned char>(source[at]);
  if (byte == 0) return unread(1);
  if (encoding == ByteEncoding::windows_1252) {
    return unit_of(1, byte >= 0x80 && byte < 0xA0 ? windows_1252_high[byte - 0x80] : byte);
  }
  if (encoding == ByteEncoding::utf8) {
    const Utf8Character character = utf8_at(source, at);
    if (character.length != 0) return unit_of(character.length, character.code_point);
  }
  return unread(1);
}

// The numeric character reference states, from the "#" on; length 0 if
// the "&#" stands as it is.
DecodedUnit numeric_reference(std::string_view source, std::size_t hash) {
  std::size_t i = hash + 1;
  const bool hex = i < source.size() && (source[i] == 'x' || source[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  std::uint32_t number = 0;
  for (; i < source.size(); ++i) {
    const int digit = hex ? hex_value(source[i]) : is_ascii_digit(source[i]) ? source[i] - '0' : -1;
    if (digit < 0) break;
    // Past U+10FFFF every value ends as U+FFFD; stop the number growing.
    if (number <= 0x10FFFF) number = number * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (i == digits) return {0, {}, {}, 0};
  if (i < source.size() && source[i] == ';') ++i;
  // The numeric character reference end state.
  char32_t code_point = number;
  if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
    code_point = 0xFFFD;
  } else if (number >= 0x80 && number < 0xA0) {
    code_point = windows_1252_high[number - 0x80];
  }
  return unit_of(i - (hash - 1), code_point);
}

}  // namespace

DecodedUnit decode_unit(std::string_view source, std::size_t at, bool in_attribute, ByteEncoding encoding) {
  const std::size_t next = at + 1;
  if (static_cast<unsigned char>(source[at]) >= 0x80 || source[at] == '\0') {
    return page_character(source, at, encoding);
  }
  const DecodedUnit itself = unit_of(1, static_cast<unsigned char>(source[at]));
  if (source[at] != '&' || next >= source.size()) return itself;
  if (source[next] == '#') {
    const DecodedUnit reference = numeric_reference(source, next);
    return reference.length == 0 ? itself : reference;
  }
  if (!is_ascii_alphanumeric(source[next])) return itself;
  const NamedReference* named = match_named_reference(source.substr(next));
  if (named == nullptr) return itself;
  const std::size_t after = next + named->name.size();
  // In an attribute value a legacy name without its ";" is left alone
  // before a letter, a digit or "=", so that URL queries survive.
  if (in_attribute && named->name.back() != ';' && after < source.size() &&
      (source[after] == '=' || is_ascii_alphanumeric(source[after]))) {
    return itself;
  }
  return {after - at, named->value, {}, 0};
}

DecodedText decode_references(std::string_view source, bool in_attribute, ByteEncoding encoding, std::size_t from,
                              std::size_t to) {
  to = std::min(to, source.size());
  DecodedText decoded;
  decoded.text.reserve(to - from);
  decoded.begin.reserve(to - from);
  decoded.end.reserve(to - from);
  for (std::size_t i = from; i < to;) {
    // Most of a page is ASCII with no "&" and no NUL: each such byte is a
    // unit that decodes to itself.
    const std::size_t run = i;
    while (i < to && decodes_to_itself(source[i])) ++i;
    decoded.text.append(source.data() + run, i - run);
    for (std::size_t k = run; k < i; ++k) {
      decoded.begin.push_back(k);
      decoded.end.push_back(k + 1);
    }
    if (i == to) break;
    const DecodedUnit unit = decode_unit(source, i, in_attribute, encoding);
    for (char c : unit.characters()) {
      decoded.text.push_back(c);
      decoded.begin.push_back(i);
      decoded.end.push_back(i + unit.length);
    }
    i += unit.length;
  }
  return decoded;
}
