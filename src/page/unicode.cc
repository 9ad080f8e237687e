/*
 * Finds a code point's kind by binary search in a table of ranges, and reads and writes single
 * UTF-8 characters. Reading backwards picks a start, then decodes forwards from it. No call keeps
 * state for the next.
 */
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
  // Needs the ranges sorted and apart; a code point in a gap finds the next range, whose first is
  // above it.
  const Range* found = std::lower_bound(std::begin(ranges), end, code_point,
                                        [](const Range& range, char32_t key) { return range.last < key; });
  return found != end && found->first <= code_point ? found->kind : CharacterKind::other;
}

Utf8Character utf8_at(std::string_view text, std::size_t at) {
  return decode_utf8(text.substr(at));
}

Utf8Character utf8_before(std::string_view text, std::size_t end) {
  if (end == 0) return {0, 0};
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Utf8Character found = utf8_at(text, start);
  // A character that stops short of end or runs past it does not count.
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
  // For length 2, 0xF00 >> 2 is 0x3C0, whose low byte 0xC0 is the lead byte's marker.
  buffer[0] = static_cast<char>((0xF00 >> length) | code_point);
  return length;
}
