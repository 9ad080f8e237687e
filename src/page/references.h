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

// Decodes the references in a run of text or in an attribute value (where a
// legacy reference without its ";" before a letter, a digit or "=" is left
// as it stands).
DecodedText decode_references(std::string_view source, bool in_attribute);

// The offset in text of the last place that can begin an "@" as the
// decoder reads it: an "@", or a reference that can decode to one
// ("&commat;", "&#64;", "&#x40;", with any number of leading zeros, "x" in
// either case, ";" or not).  npos for text that has none, where no address
// can be.  It stands beside the decoder so that the two cannot drift apart.
std::size_t last_at_sign_candidate(std::string_view text);

#endif  // VEILMARK_REFERENCES_H_
