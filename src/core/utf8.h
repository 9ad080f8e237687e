// UTF-8 read one character at a time, with every byte that is not part of a
// valid sequence left to the caller, so that text that is mostly UTF-8 can
// be written character by character and its stray bytes byte by byte.
#ifndef VEILMARK_UTF8_H_
#define VEILMARK_UTF8_H_

#include <cstddef>
#include <string_view>

// The character at the start of some text.
struct Utf8Character {
  char32_t code_point;
  // The bytes it takes, 1 to 4; 0 when the text is empty or does not start
  // with a valid UTF-8 sequence.
  std::size_t length;
};

// Decodes the character that text starts with.  Valid is what the Encoding
// standard's UTF-8 decoder takes without error: no overlong form, no
// surrogate (U+D800 to U+DFFF), nothing above U+10FFFF, and no sequence cut
// short by the end of the text or by a byte that cannot continue it.
//
// Where the text does not start with a valid sequence, the caller takes its
// first byte alone and decodes again after it.  That way each byte of a
// maximal invalid subpart is taken alone, and the byte that ends one is read
// again as a start: "\xE2\x82" then "\xE2\x82\xAC" is 0xE2, 0x82 and U+20AC.
Utf8Character decode_utf8(std::string_view text);

// The same for text that is not empty, with the first byte alone as the
// character (its value as the code point, length 1) where no valid
// sequence starts: taken from the start again and again, it reads the
// whole text.
Utf8Character decode_utf8_or_byte(std::string_view text);

// The character whose UTF-8 starts at text[at] (decode_utf8's: length 0 if
// the bytes are no well-formed UTF-8).
Utf8Character utf8_at(std::string_view text, std::size_t at);

// The character whose UTF-8 ends just before text[end], read back from
// there; length 0 if none does.
Utf8Character utf8_before(std::string_view text, std::size_t end);

// Whether the whole text is valid UTF-8, as decode_utf8 takes it.
bool is_valid_utf8(std::string_view text);

// Writes the code point's UTF-8 into buffer; returns its length, 1 to 4.
std::size_t encode_utf8(char32_t code_point, char buffer[4]);

#endif  // VEILMARK_UTF8_H_
