#include "references.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Whether the "&" at text[amp] begins a reference that can decode to "@".
bool is_at_sign_reference(std::string_view text, std::size_t amp) {
  const std::string_view rest = text.substr(amp + 1);
  if (rest.substr(0, 6) == "commat") return true;
  if (rest.empty() || rest[0] != '#') return false;
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  std::size_t i = hex ? 2 : 1;
  while (i < rest.size() && rest[i] == '0') ++i;
  if (rest.substr(i, 2) != (hex ? "40" : "64")) return false;
  // One digit more makes another number: "&#640;" is U+0280.
  const char after = i + 2 < rest.size() ? rest[i + 2] : ' ';
  return !(hex ? is_ascii_hex_digit(after) : is_ascii_digit(after));
}

}  // namespace

namespace {

constexpr std::uint64_t every_byte = 0x0101010101010101;
constexpr std::uint64_t low_bits = 0x7F * every_byte;

std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of each byte of word that is c, and no other bit.  Each byte
// is judged alone: the low seven bits' sum cannot carry into the next byte,
// where the subtraction of the usual zero-byte test borrows from it and
// marks the byte after a match if it differs from c in its lowest bit: in
// "&'commat" the "'", which is_at_sign_reference would take.
std::uint64_t bytes_equal(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (every_byte * static_cast<unsigned char>(c));
  return ~(((x & low_bits) + low_bits) | x | low_bits);
}

std::uint64_t at_or_ampersand(std::uint64_t word) {
  return bytes_equal(word, '@') | bytes_equal(word, '&');
}

// The offset in its word of the last byte in memory that marks has marked.
std::size_t last_marked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(marks) / 8;
  return std::countr_zero(marks) / 8;
}

// The offset in its word of the first byte in memory that marks has marked.
std::size_t first_marked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks) / 8;
  return std::countl_zero(marks) / 8;
}

// Whether the 32 bytes at block hold an "@" or a "&", a byte at a time:
// the portable test, which the compiler may make vector compares or not.
bool block_holds_at_or_ampersand(const char* block) {
  unsigned char found = 0;
  for (int i = 0; i < 32; ++i) found |= static_cast<unsigned char>((block[i] == '@') | (block[i] == '&'));
  return found != 0;
}

#if defined(__SSE2__)
// Bit i for each "@" or "&" at block[i] of the 32 bytes at block.
std::uint32_t sse2_marks(const char* block) {
  const __m128i at = _mm_set1_epi8('@');
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
  const __m128i low_marks = _mm_or_si128(_mm_cmpeq_epi8(low, at), _mm_cmpeq_epi8(low, ampersand));
  const __m128i high_marks = _mm_or_si128(_mm_cmpeq_epi8(high, at), _mm_cmpeq_epi8(high, ampersand));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(low_marks)) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(high_marks)) << 16;
}
#endif

// The offset of the last "@" or "&" in text before end, or npos: from the
// end, 32 bytes at a time until a block holds one (with SSE2, to the byte
// that is it), then a word at a time to the one that holds it, and the
// first bytes of text one at a time.
template <ByteScan scan>
std::size_t last_at_or_ampersand(std::string_view text, std::size_t end) {
  const char* bytes = text.data();
#if defined(__SSE2__)
  if constexpr (scan == ByteScan::sse2) {
    for (; end >= 32; end -= 32) {
      const std::uint32_t marks = sse2_marks(bytes + end - 32);
      if (marks != 0) return end - 1 - static_cast<std::size_t>(std::countl_zero(marks));
    }
  }
#endif
  if constexpr (scan == ByteScan::portable || native_byte_scan == ByteScan::portable) {
    while (end >= 32 && !block_holds_at_or_ampersand(bytes + end - 32)) end -= 32;
  }
  for (; end >= 8; end -= 8) {
    const std::uint64_t marks = at_or_ampersand(word_at(bytes + end - 8));
    if (marks != 0) return end - 8 + last_marked(marks);
  }
  for (; end > 0; --end) {
    if (bytes[end - 1] == '@' || bytes[end - 1] == '&') return end - 1;
  }
  return std::string_view::npos;
}

// The offset of the first "@" or "&" in text at or after from, or npos:
// last_at_or_ampersand's way, forwards.
template <ByteScan scan>
std::size_t first_at_or_ampersand(std::string_view text, std::size_t from) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  if constexpr (scan == ByteScan::sse2) {
    for (; from + 32 <= size; from += 32) {
      const std::uint32_t marks = sse2_marks(bytes + from);
      if (marks != 0) return from + static_cast<std::size_t>(std::countr_zero(marks));
    }
  }
#endif
  if constexpr (scan == ByteScan::portable || native_byte_scan == ByteScan::portable) {
    while (from + 32 <= size && !block_holds_at_or_ampersand(bytes + from)) from += 32;
  }
  for (; from + 8 <= size; from += 8) {
    const std::uint64_t marks = at_or_ampersand(word_at(bytes + from));
    if (marks != 0) return from + first_marked(marks);
  }
  for (; from < size; ++from) {
    if (bytes[from] == '@' || bytes[from] == '&') return from;
  }
  return std::string_view::npos;
}

template <ByteScan scan>
std::size_t next_possible_at_sign_by(std::string_view text, std::size_t from) {
  for (;;) {
    const std::size_t at = first_at_or_ampersand<scan>(text, from);
    if (at == std::string_view::npos || text[at] == '@' || at + 1 == text.size() || text[at + 1] == 'c' ||
        text[at + 1] == '#') {
      return at;
    }
    from = at + 1;
  }
}

template <ByteScan scan>
std::size_t last_at_sign_candidate_by(std::string_view text) {
  // Backwards, so that the many "&amp;" and "&lt;" before the last
  // candidate are never looked at.
  for (std::size_t end = text.size();;) {
    const std::size_t at = last_at_or_ampersand<scan>(text, end);
    if (at == std::string_view::npos || text[at] == '@' || is_at_sign_reference(text, at)) return at;
    end = at;
  }
}

}  // namespace

std::size_t next_possible_at_sign(std::string_view text, std::size_t from, ByteScan scan) {
  if (scan == ByteScan::sse2) return next_possible_at_sign_by<ByteScan::sse2>(text, from);
  return next_possible_at_sign_by<ByteScan::portable>(text, from);
}

std::size_t last_at_sign_candidate(std::string_view text, ByteScan scan) {
  if (scan == ByteScan::sse2) return last_at_sign_candidate_by<ByteScan::sse2>(text);
  return last_at_sign_candidate_by<ByteScan::portable>(text);
}
