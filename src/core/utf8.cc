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

namespace {

// The length of the valid sequence at bytes[i] that starts with a byte
// beyond ASCII, 0 if none: decode_utf8's bounds, without the code point,
// since a page's text in Chinese, Japanese or Korean is mostly such
// sequences and the check goes over all of it.
std::size_t valid_sequence_length(const unsigned char* bytes, std::size_t i, std::size_t size) {
  const unsigned char lead = bytes[i];
  std::size_t needed;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  if (size - i <= needed || bytes[i + 1] < lower || bytes[i + 1] > upper) return 0;
  for (std::size_t k = 2; k <= needed; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
  }
  return needed + 1;
}

// Whether none of the words bytes at a time from there has a byte's high
// bit set: all ASCII.
template <std::size_t words>
bool all_ascii(const unsigned char* bytes) {
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < words; ++k) {
    std::uint64_t word;
    std::memcpy(&word, bytes + 8 * k, sizeof word);
    any |= word;
  }
  return (any & 0x8080808080808080u) == 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    // 64 or 8 bytes at a time past ASCII, which most of a page is: a page
    // that declares no encoding is read through once more for this, and
    // a byte at a time would be a tenth of the whole run's instructions.
    if (i + 64 <= size && all_ascii<8>(bytes + i)) {
      i += 64;
      continue;
    }
    if (i + 8 <= size && all_ascii<1>(bytes + i)) {
      i += 8;
      continue;
    }
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = valid_sequence_length(bytes, i, size);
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
