// A JSON text read as RFC 8259's grammar has it, in UTF-8: whether it is
// one, where it is not, and its strings, each with the value its escapes
// and characters decode to.  It knows nothing of addresses.
#ifndef VEILMARK_JSON_TEXT_H_
#define VEILMARK_JSON_TEXT_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/decoded_text.h"

// A string of the text, a member's name or a value: its chars, the bytes
// between its quotation marks.
struct JsonString {
  std::size_t begin, end;
};

// What makes a text no JSON text, and the byte where that was seen.
struct JsonError {
  std::size_t at;
  std::string_view what;  // "a control character in a string", ...
};

struct JsonText {
  bool valid = false;
  JsonError error{0, {}};           // of a text that is not valid
  std::vector<JsonString> strings;  // in the text's order
};

// Reads text as a JSON-text: ws value ws.  A byte order mark at its start
// is passed over, as readers of JSON files do.  Any byte that is not part
// of well-formed UTF-8 makes it invalid.  Nesting takes no stack of calls:
// a text of a million "[" is read as any other.
JsonText read_json_text(std::string_view text);

// One char of a string (RFC 8259's char): an unescaped character, an
// escape, or the pair of \u escapes of a surrogate pair.
struct JsonChar {
  std::size_t length;  // its bytes
  char32_t code_point;
  bool lone_surrogate;  // a \u escape of a surrogate outside a pair
};

// The char at text[at], inside a string that read_json_text took.
JsonChar json_char_at(std::string_view text, std::size_t at);

// The value of a string that read_json_text took from text, each byte of
// it mapped to the char it came from, counted from offset onwards (offset
// being where text stands in the file).  A lone surrogate decodes to
// unread_character, so that no address is read across it.
DecodedText decode_json_string(std::string_view text, JsonString string, std::size_t offset = 0);

#endif  // VEILMARK_JSON_TEXT_H_
