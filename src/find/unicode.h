// What an address may hold beyond ASCII.
#ifndef VEILMARK_UNICODE_H_
#define VEILMARK_UNICODE_H_

#include <cstddef>
#include <string_view>

#include "core/utf8.h"

enum class CharacterKind : unsigned char { other, letter, number };

// A letter or mark (Unicode's categories L and M), a number (N), or any
// other character, for a code point beyond ASCII.
CharacterKind character_kind(char32_t code_point);

#endif  // VEILMARK_UNICODE_H_
