#include "unicode.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
  char32_t first, last;
  CharacterKind kind;
};

constexpr Range ranges[] = {
#include "letters-table.inc"
};

}  // namespace

CharacterKind character_kind(char32_t code_point) {
  const Range* end = std::end(ranges);
  const Range* found = std::lower_bound(std::begin(ranges), end, code_point,
                                        [](const Range& range, char32_t key) { return range.last < key; });
  return found != end && found->first <= code_point ? found->kind : CharacterKind::other;
}

Utf8Character utf8_at(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // The lead byte's length, and the least code point of that length, so
  // that overlong forms are refused.
  std::size_t length;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) return {0, 0};
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0, 0};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {0, 0};
  return {code_point, length};
}

Utf8Character utf8_before(std::string_view text, std::size_t end) {
  if (end == 0) return {0, 0};
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Utf8Character found = utf8_at(text, start);
  return start + found.length == end ? found : Utf8Character{0, 0};
}

std::size_t encode_utf8(char32_t code_point, char buffer[4]) {
  if (code_point < 0x80) {
    buffer[0] = static_cast<char>(code_point);
    return 1;
  }
  const std::size_t length = code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
  for (std::size_t i = length - 1; i > 0; --i) {
    buffer[i] = static_cast<char>(0x80 | (code_point & 0x3F));
    code_point >>= 6;
  }
  buffer[0] = static_cast<char>((0xF00 >> length) | code_point);
  return length;
}
