// HTML decimal character references, the form in which both programs write
// every character they hide: a byte's value, or a Unicode code point.
#ifndef VEILMARK_REFERENCE_H_
#define VEILMARK_REFERENCE_H_

#include <cstddef>
#include <cstdio>

// The longest reference, "&#1114111;" (U+10FFFF).
constexpr std::size_t max_reference_length = 10;

// Puts "&#", the value in decimal without leading zeros, and ";" into
// buffer; returns how many characters that is.  The value is a byte (0 to
// 255) or a code point (at most U+10FFFF).
std::size_t format_character_reference(char32_t value, char buffer[max_reference_length]);

// Writes the value's reference to out.
void write_character_reference(char32_t value, FILE* out = stdout);

#endif  // VEILMARK_REFERENCE_H_
