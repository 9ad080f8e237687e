// The two ways the finding counts: in the page's bytes, and in the
// characters of a window with its references decoded, kept apart by type,
// and the map between them.
#ifndef VEILMARK_RANGES_H_
#define VEILMARK_RANGES_H_

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "addresses.h"
#include "html/references.h"

// The page's bytes [begin, end).
struct PageRange {
  std::size_t begin, end;

  std::size_t size() const { return end - begin; }
};

// The characters [begin, end) of a decoded window, counted as the bytes
// of its text's UTF-8.
struct TextRange {
  std::size_t begin, end;

  std::size_t size() const { return end - begin; }
};

inline std::string_view bytes_of(std::string_view page, PageRange bytes) {
  return page.substr(bytes.begin, bytes.size());
}

// A match of find_addresses over the page's bytes from at on.
inline PageRange page_range(const Match& match, std::size_t at = 0) {
  return {at + match.begin, at + match.end};
}

// A match of find_addresses over a window's text from at on.
inline TextRange text_range(const Match& match, std::size_t at = 0) {
  return {at + match.begin, at + match.end};
}

// A window of the page with its references decoded: its text, and where
// in the page each character was decoded from.  In "a&#64;b" at the
// page's byte 10, the characters [1, 2) are the bytes [11, 16), and the
// bytes [12, 17), which start inside the reference, touch [1, 3).
class DecodedWindow {
 public:
  // From decode_references over the page (or the page up to some end),
  // so that its begin and end are the page's offsets.
  explicit DecodedWindow(DecodedText decoded) : decoded_(std::move(decoded)) {}

  std::string_view text() const { return decoded_.text; }
  std::string_view text(TextRange characters) const { return text().substr(characters.begin, characters.size()); }

  // The page's bytes that characters, not empty, were decoded from.
  PageRange source_of(TextRange characters) const {
    return {decoded_.begin[characters.begin], decoded_.end[characters.end - 1]};
  }

  // The first character decoded from the page's bytes at or after the
  // byte at; the text's end if none is.
  std::size_t character_at(std::size_t at) const {
    const auto& begins = decoded_.begin;
    return static_cast<std::size_t>(std::lower_bound(begins.begin(), begins.end(), at) - begins.begin());
  }

  // The characters decoded from bytes that begin in bytes.
  TextRange characters_in(PageRange bytes) const { return {character_at(bytes.begin), character_at(bytes.end)}; }

  // The characters decoded from any of bytes, which may start inside a
  // reference: all of that reference's characters.
  TextRange touched_by(PageRange bytes) const {
    const auto& ends = decoded_.end;
    const auto first = std::upper_bound(ends.begin(), ends.end(), bytes.begin);
    return {static_cast<std::size_t>(first - ends.begin()), character_at(bytes.end)};
  }

 private:
  DecodedText decoded_;
};

#endif  // VEILMARK_RANGES_H_
