#include "at_signs.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ascii.h"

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

std::uint64_t candidate_starts(std::uint64_t word) {
  return bytes_equal(word, '@') | bytes_equal(word, '&') | bytes_equal(word, '%');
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

// Whether the 32 bytes at block hold an "@", a "&" or a "%", a byte at a
// time: the portable test, which the compiler may make vector compares or
// not.
bool block_holds_candidate_start(const char* block) {
  unsigned char found = 0;
  for (int i = 0; i < 32; ++i) {
    found |= static_cast<unsigned char>((block[i] == '@') | (block[i] == '&') | (block[i] == '%'));
  }
  return found != 0;
}

#if defined(__SSE2__)
// Bit i for each "@", "&" or "%" at block[i] of the 32 bytes at block.
std::uint32_t sse2_marks(const char* block) {
  const __m128i at = _mm_set1_epi8('@');
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
  const __m128i low_marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(low, at), _mm_cmpeq_epi8(low, ampersand)),
                                         _mm_cmpeq_epi8(low, percent));
  const __m128i high_marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(high, at), _mm_cmpeq_epi8(high, ampersand)),
                                          _mm_cmpeq_epi8(high, percent));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(low_marks)) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(high_marks)) << 16;
}
#endif

// The offset of the last "@", "&" or "%" in text before end, or npos: from the
// end, 32 bytes at a time until a block holds one (with SSE2, to the byte
// that is it), then a word at a time to the one that holds it, and the
// first bytes of text one at a time.
template <ByteScan scan>
std::size_t last_candidate_start(std::string_view text, std::size_t end) {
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
    while (end >= 32 && !block_holds_candidate_start(bytes + end - 32)) end -= 32;
  }
  for (; end >= 8; end -= 8) {
    const std::uint64_t marks = candidate_starts(word_at(bytes + end - 8));
    if (marks != 0) return end - 8 + last_marked(marks);
  }
  for (; end > 0; --end) {
    if (bytes[end - 1] == '@' || bytes[end - 1] == '&' || bytes[end - 1] == '%') return end - 1;
  }
  return std::string_view::npos;
}

// The offset of the first "@", "&" or "%" in text at or after from, or
// npos: last_candidate_start's way, forwards.
template <ByteScan scan>
std::size_t first_candidate_start(std::string_view text, std::size_t from) {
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
    while (from + 32 <= size && !block_holds_candidate_start(bytes + from)) from += 32;
  }
  for (; from + 8 <= size; from += 8) {
    const std::uint64_t marks = candidate_starts(word_at(bytes + from));
    if (marks != 0) return from + first_marked(marks);
  }
  for (; from < size; ++from) {
    if (bytes[from] == '@' || bytes[from] == '&' || bytes[from] == '%') return from;
  }
  return std::string_view::npos;
}

template <ByteScan scan>
std::size_t next_possible_at_sign_by(std::string_view text, std::size_t from) {
  for (;;) {
    const std::size_t at = first_candidate_start<scan>(text, from);
    if (at == std::string_view::npos || text[at] == '@' || at + 1 == text.size()) return at;
    const char next = text[at + 1];
    if (text[at] == '%' ? next == '4' : next == 'c' || next == '#') return at;
    from = at + 1;
  }
}

template <ByteScan scan>
std::size_t last_at_sign_candidate_by(std::string_view text) {
  // Backwards, so that the many "&amp;" and "&lt;" before the last
  // candidate are never looked at.
  for (std::size_t end = text.size();;) {
    const std::size_t at = last_candidate_start<scan>(text, end);
    if (at == std::string_view::npos || text[at] == '@') return at;
    if (text[at] == '%' ? text.substr(at, 3) == "%40" : is_at_sign_reference(text, at)) return at;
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

// Forwards from one "\\" to the next, which memchr finds at once in a page
// of none.
std::size_t last_escaped_at_sign(std::string_view text) {
  constexpr std::string_view escape = "\\u0040";
  std::size_t last = std::string_view::npos;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data();; ++at) {
    at = static_cast<const char*>(std::memchr(at, '\\', end - at));
    if (at == nullptr) return last;
    if (std::string_view(at, end - at).starts_with(escape)) last = at - text.data();
  }
}
