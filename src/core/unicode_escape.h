// A character as the "\uXXXX" escapes that JSON and JavaScript strings
// share: one for a character of the Basic Multilingual Plane, a surrogate
// pair beyond it ("\ud83d\ude00" for U+1F600).
#ifndef VEILMARK_UNICODE_ESCAPE_H_
#define VEILMARK_UNICODE_ESCAPE_H_

#include <cstddef>

constexpr std::size_t max_unicode_escape_length = 12;

// Writes the one escape of a UTF-16 code unit, 6 bytes, into out.
inline void format_unicode_escape_unit(char32_t unit, char* out) {
  constexpr char hex[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'u';
  for (int i = 0; i < 4; ++i) out[2 + i] = hex[(unit >> (12 - 4 * i)) & 0xF];
}

// Writes the escapes of code_point into buffer; returns their length, 6 or
// 12.
inline std::size_t format_unicode_escape(char32_t code_point, char* buffer) {
  if (code_point < 0x10000) {
    format_unicode_escape_unit(code_point, buffer);
    return 6;
  }
  const char32_t offset = code_point - 0x10000;
  format_unicode_escape_unit(0xD800 + (offset >> 10), buffer);
  format_unicode_escape_unit(0xDC00 + (offset & 0x3FF), buffer + 6);
  return 12;
}

#endif  // VEILMARK_UNICODE_ESCAPE_H_
