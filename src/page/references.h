// Character references decoded as the HTML tokenizer decodes them, keeping
// where each decoded character came from.
#ifndef VEILMARK_REFERENCES_H_
#define VEILMARK_REFERENCES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DecodedText {
  // One byte per decoded character.  An ASCII character is itself; anything
  // beyond ASCII, from the source bytes or from a reference, is 0x80, which
  // is never part of an address.
  std::string text;
  // text[k] was decoded from the source bytes begin[k] to end[k] (end
  // exclusive); a reference that stands for two characters gives both the
  // same range.
  std::vector<std::size_t> begin, end;
};

// One step of the decoder: a reference, or a byte that stands for itself.
struct DecodedUnit {
  std::size_t length;     // source bytes, one at least
  std::string_view named; // a named reference's characters, or empty
  char code;              // the one character of anything else

  std::string_view characters() const { return named.empty() ? std::string_view(&code, 1) : named; }
};

// The unit that starts at source[at], in a run of text or in an attribute
// value (where a legacy reference without its ";" before a letter, a digit
// or "=" is left as it stands).  A reference looks no further than the end
// of source.
DecodedUnit decode_unit(std::string_view source, std::size_t at, bool in_attribute);

// Decodes the references in source[from, to), each unit whole; begin and
// end count from the start of source, whose bytes after to a reference that
// ends there may still look at.
DecodedText decode_references(std::string_view source, bool in_attribute, std::size_t from = 0,
                              std::size_t to = std::string_view::npos);

#endif  // VEILMARK_REFERENCES_H_
