// Character references decoded as the HTML tokenizer decodes them, and the
// page's own bytes as its encoding reads them, keeping where each decoded
// byte came from.
#ifndef VEILMARK_REFERENCES_H_
#define VEILMARK_REFERENCES_H_

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoded_text.h"

// How the page's bytes beyond ASCII are read.  In an encoding other than
// these two they are not read at all: they stay as they are.
enum class ByteEncoding { utf8, windows_1252, unread };

// One step of the decoder: a reference, or a character of the page.
struct DecodedUnit {
  std::size_t length;      // source bytes, one at least
  std::string_view named;  // a named reference's characters, or empty
  char code[4];            // the UTF-8 of anything else
  unsigned char code_length;

  std::string_view characters() const { return named.empty() ? std::string_view(code, code_length) : named; }
  bool is_unread() const { return characters() == std::string_view(&unread_character, 1); }
};

// The unit that starts at source[at], in a run of text or in an attribute
// value (where a legacy reference without its ";" before a letter, a digit
// or "=" is left as it stands).  A reference looks no further than the end
// of source.
DecodedUnit decode_unit(std::string_view source, std::size_t at, bool in_attribute, ByteEncoding encoding);

// Whether a byte is a unit of one byte that decodes to itself, as most of
// a page is: ASCII, but not "&" or NUL.
inline bool decodes_to_itself(char c) {
  return c != '&' && c != '\0' && static_cast<unsigned char>(c) < 0x80;
}

// A unit where it stands: source[at, end()).
struct SourceUnit {
  std::size_t at;
  DecodedUnit decoded;

  std::size_t end() const { return at + decoded.length; }
};

// The units of source from a place on to its end, one after another, as
// decode_unit reads them:
//   for (const SourceUnit& unit : SourceUnits(source, in_attribute, encoding, from))
class SourceUnits {
 public:
  SourceUnits(std::string_view source, bool in_attribute, ByteEncoding encoding, std::size_t from = 0)
      : source_(source), in_attribute_(in_attribute), encoding_(encoding), from_(from) {}

  class iterator {
   public:
    using value_type = SourceUnit;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(const SourceUnits& units, std::size_t at)
        : source_(units.source_), in_attribute_(units.in_attribute_), encoding_(units.encoding_) {
      read(at);
    }
    const SourceUnit& operator*() const { return unit_; }
    const SourceUnit* operator->() const { return &unit_; }
    iterator& operator++() {
      read(unit_.end());
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return unit_.at >= source_.size(); }

   private:
    void read(std::size_t at) {
      unit_.at = at;
      if (at >= source_.size()) return;
      const char c = source_[at];
      unit_.decoded = decodes_to_itself(c) ? DecodedUnit{1, {}, {c}, 1}
                                           : decode_unit(source_, at, in_attribute_, encoding_);
    }

    std::string_view source_;
    bool in_attribute_ = false;
    ByteEncoding encoding_ = ByteEncoding::unread;
    SourceUnit unit_{};
  };

  iterator begin() const { return iterator(*this, from_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view source_;
  bool in_attribute_;
  ByteEncoding encoding_;
  std::size_t from_;
};

// Decodes source[from, to), each unit whole; begin and end count from the
// start of source, whose bytes after to a reference that ends there may
// still look at.
DecodedText decode_references(std::string_view source, bool in_attribute, ByteEncoding encoding,
                              std::size_t from = 0, std::size_t to = std::string_view::npos);

#endif  // VEILMARK_REFERENCES_H_
