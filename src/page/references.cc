#include "references.h"

#include <algorithm>
#include <cstdint>

#include "ascii.h"
#include "entities.h"

namespace {

constexpr char beyond_ascii = '\x80';

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A source byte as the address finder sees it.  NUL never reaches the
// document as itself: the tree builder drops it or makes it U+FFFD.
char as_decoded(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != '\0' ? c : beyond_ascii;
}

struct Reference {
  std::size_t length = 0;  // source bytes from the "&", 0 if none
  char code = 0;           // the character it stands for
};

// The numeric character reference states, from the "#" on.
Reference numeric_reference(std::string_view source, std::size_t hash) {
  Reference reference;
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
  if (i == digits) return reference;  // no digits: the "&#" stands as it is
  if (i < source.size() && source[i] == ';') ++i;
  reference.length = i - (hash - 1);
  // Zero and 0x80 to 0x9F become other characters, none of them ASCII.
  reference.code = number != 0 && number < 0x80 ? static_cast<char>(number) : beyond_ascii;
  return reference;
}

}  // namespace

DecodedUnit decode_unit(std::string_view source, std::size_t at, bool in_attribute) {
  const std::size_t next = at + 1;
  if (source[at] != '&' || next >= source.size()) return {1, {}, as_decoded(source[at])};
  if (source[next] == '#') {
    const Reference reference = numeric_reference(source, next);
    if (reference.length == 0) return {1, {}, '&'};
    return {reference.length, {}, reference.code};
  }
  if (!is_ascii_alphanumeric(source[next])) return {1, {}, '&'};
  const NamedReference* named = match_named_reference(source.substr(next));
  if (named == nullptr) return {1, {}, '&'};
  const std::size_t after = next + named->name.size();
  // In an attribute value a legacy name without its ";" is left alone
  // before a letter, a digit or "=", so that URL queries survive.
  if (in_attribute && named->name.back() != ';' && after < source.size() &&
      (source[after] == '=' || is_ascii_alphanumeric(source[after]))) {
    return {1, {}, '&'};
  }
  return {after - at, named->value, 0};
}

DecodedText decode_references(std::string_view source, bool in_attribute, std::size_t from, std::size_t to) {
  to = std::min(to, source.size());
  DecodedText decoded;
  decoded.text.reserve(to - from);
  decoded.begin.reserve(to - from);
  decoded.end.reserve(to - from);
  for (std::size_t i = from; i < to;) {
    const DecodedUnit unit = decode_unit(source, i, in_attribute);
    for (char c : unit.characters()) {
      decoded.text.push_back(c);
      decoded.begin.push_back(i);
      decoded.end.push_back(i + unit.length);
    }
    i += unit.length;
  }
  return decoded;
}
