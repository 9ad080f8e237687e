// HTML decimal character references, the form in which both programs write
// every byte they hide.
#ifndef VEILMARK_REFERENCE_H_
#define VEILMARK_REFERENCE_H_

#include <cstddef>
#include <cstdio>

// The longest reference, "&#255;".
constexpr std::size_t max_reference_length = 6;

// Puts "&#", the byte's value in decimal without leading zeros, and ";"
// into buffer; returns how many characters that is.
std::size_t format_character_reference(unsigned char byte, char buffer[max_reference_length]);

// Writes the byte's reference to out.
void write_character_reference(unsigned char byte, FILE* out = stdout);

#endif  // VEILMARK_REFERENCE_H_
