#include "utf8.h"

#include <cstdint>
#include <cstring>

// The Encoding standard's UTF-8 decoder, run from the start of the text for
// one code point.  Its "error" is a length of 0 here.
Utf8Character decode_utf8(std::string_view text) {
  constexpr Utf8Character error{0, 0};
  if (text.empty()) return error;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead <= 0x7F) return {lead, 1};

  // The lead byte sets the bytes needed and the first continuation byte's
  // range: 0xE0 and 0xF0 raise the lower boundary (below it the form would
  // be overlong), 0xED lowers the upper one (above it a surrogate) and 0xF4
  // too (above it more than U+10FFFF).  0xC0, 0xC1 and 0xF5 to 0xFF start
  // nothing valid; 0x80 to 0xBF only continue.
  std::size_t utf8_bytes_needed = 0;
  char32_t utf8_code_point = 0;
  unsigned char utf8_lower_boundary = 0x80;
  unsigned char utf8_upper_boundary = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8_bytes_needed = 1;
    utf8_code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) utf8_lower_boundary = 0xA0;
    if (lead == 0xED) utf8_upper_boundary = 0x9F;
    utf8_bytes_needed = 2;
    utf8_code_point = lead & 0xF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) utf8_lower_boundary = 0x90;
    if (lead == 0xF4) utf8_upper_boundary = 0x8F;
    utf8_bytes_needed = 3;
    utf8_code_point = lead & 0x7;
  } else {
    return error;
  }

  for (std::size_t utf8_bytes_seen = 0; utf8_bytes_seen < utf8_bytes_needed; ++utf8_bytes_seen) {
    const std::size_t next = 1 + utf8_bytes_seen;
    if (next == text.size()) return error;  // end of text: the sequence is cut short
    const auto byte = static_cast<unsigned char>(text[next]);
    if (byte < utf8_lower_boundary || byte > utf8_upper_boundary) return error;
    utf8_lower_boundary = 0x80;
    utf8_upper_boundary = 0xBF;
    utf8_code_point = (utf8_code_point << 6) | (byte & 0x3F);
  }
  return {utf8_code_point, 1 + utf8_bytes_needed};
}

Utf8Character decode_utf8_or_byte(std::string_view text) {
  const Utf8Character c = decode_utf8(text);
  if (c.length != 0) return c;
  return {static_cast<unsigned char>(text[0]), 1};
}

Utf8Character utf8_at(std::string_view text, std::size_t at) {
  return decode_utf8(text.substr(at));
}

Utf8Character utf8_before(std::string_view text, std::size_t end) {
  if (end == 0) return {0, 0};
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Utf8Character found = utf8_at(text, start);
  return start + found.length == end ? found : Utf8Character{0, 0};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Eight bytes at a time past ASCII, which most of a page is: no byte
    // of the word has its high bit set.
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t length = decode_utf8(text.substr(i)).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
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
