// Addresses written with percent-encoding, as in URLs ("mailto:jo%40example.org"),
// read as a harvester that percent-decodes reads them.
#ifndef VEILMARK_PERCENT_H_
#define VEILMARK_PERCENT_H_

#include <cstddef>
#include <string_view>

#include "core/decoded_text.h"

// Decodes the "%" and two hex digits in decoded (a window of the page,
// its references decoded) that each stand in the page as themselves, not as
// references, and that give the bytes of a UTF-8 character: "%40" is "@",
// "%C3%A9" is "é", "%C3" alone and "%zz" stay.  One pass: "%2540" is
// "%40".  Each decoded character keeps the page's bytes of all its "%HH".
// Returns false, leaving decoded as it was, where none is decoded.
bool percent_decode(std::string_view page, DecodedText& decoded);

// Whether the page's bytes are the address as a regular expression reads
// them, or its percent-encoding: "jo%40example.org" is "jo@example.org" to a
// harvester that percent-decodes a page before it looks.
bool is_plain(std::string_view bytes, std::string_view address);

// Whether the characters of text before at end with a "%40" that one pass
// of percent-decoding reads as "@", whatever the page wrote them as: where
// a filler comment follows in text, as after an "@".  "%2540" has none.
class PercentAtSign {
 public:
  // The next character; true when it ends a "%40".
  bool next(char32_t c) {
    if (c == '%') {
      digits_ = 1;
      value_ = 0;
      return false;
    }
    const int digit = hex_value(c);
    if (digits_ == 0 || digit < 0) {
      digits_ = 0;
      return false;
    }
    value_ = value_ * 16 + static_cast<unsigned>(digit);
    if (++digits_ < 3) return false;
    digits_ = 0;
    return value_ == 0x40;
  }

  static int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
  }

 private:
  unsigned digits_ = 0;  // after a "%": 1, then 2 with one hex digit
  unsigned value_ = 0;
};

#endif  // VEILMARK_PERCENT_H_
