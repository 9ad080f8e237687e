// What an address may hold beyond ASCII, and the UTF-8 that decoded text is
// kept in.
#ifndef VEILMARK_UNICODE_H_
#define VEILMARK_UNICODE_H_

#include <cstddef>
#include <string_view>

#include "utf8.h"

enum class CharacterKind : unsigned char { other, letter, number };

// A letter or mark (Unicode's categories L and M), a number (N), or any
// other character, for a code point beyond ASCII.
CharacterKind character_kind(char32_t code_point);

// The character whose UTF-8 starts at text[at] (decode_utf8's: length 0 if
// the bytes are no well-formed UTF-8).
Utf8Character utf8_at(std::string_view text, std::size_t at);

// The character whose UTF-8 ends just before text[end], read back from
// there; length 0 if none does.
Utf8Character utf8_before(std::string_view text, std::size_t end);

// Writes the code point's UTF-8 into buffer; returns its length, 1 to 4.
std::size_t encode_utf8(char32_t code_point, char buffer[4]);

#endif  // VEILMARK_UNICODE_H_
