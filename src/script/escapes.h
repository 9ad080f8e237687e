// The text of a string literal or a template, unit by unit: each source
// character and each escape sequence, with what it stands for in the
// literal's value (its SV, or a template's TV).
#ifndef VEILMARK_SCRIPT_ESCAPES_H_
#define VEILMARK_SCRIPT_ESCAPES_H_

#include <cstddef>
#include <string_view>

#include "core/decoded_text.h"

// Which escapes a literal's text may hold.
enum class LiteralKind {
  sloppy_string,  // a string literal in non-strict code: legacy octal escapes
                  // ("\101" is "A") and "\8", "\9" are allowed
  strict_string,  // a string literal in strict code (a module): they are errors
  template_text,  // a template's characters: they are errors, and so is any
                  // other NotEscapeSequence ("\x4", "\u{}")
};

struct LiteralUnit {
  enum Type {
    character,          // stands for code_point (a surrogate half alone is
                        // unread: no UTF-8 holds it)
    line_continuation,  // "\" and a line terminator: stands for nothing
    unread,             // a byte that is no UTF-8, or a lone surrogate escape
    invalid,            // an escape that the literal's kind does not allow
  };
  Type type;
  std::size_t length;  // its bytes, from the unit's first
  char32_t code_point = 0;
  // A legacy octal escape, or "\8" or "\9": allowed only in sloppy strings.
  bool legacy = false;
};

// The unit that starts at text[at] (at < text.size()).  "\uD83D\uDE00" is
// one unit, U+1F600.
LiteralUnit read_literal_unit(std::string_view text, std::size_t at, LiteralKind kind);

// The value of text[begin, end), which holds whole units, each decoded
// byte mapped to its unit's bytes (offsets into text).  An invalid unit
// stands for unread_character.  A template's CR and CR LF read as LF.
DecodedText decode_literal_text(std::string_view text, std::size_t begin, std::size_t end, LiteralKind kind);

#endif  // VEILMARK_SCRIPT_ESCAPES_H_
