#include "readings.h"

#include <cstring>

#include "ascii.h"

bool holds_tag(std::string_view page, std::string_view lower_name) {
  for (std::size_t at = 0; at < page.size(); ++at) {
    const void* found = std::memchr(page.data() + at, '<', page.size() - at);
    if (found == nullptr) return false;
    at = static_cast<const char*>(found) - page.data();
    if (starts_with_ignoring_case(page.substr(at + 1), lower_name)) return true;
  }
  return false;
}

Readings::Readings(std::string_view page) : default_(page) {
  if (holds_tag(page, "noscript")) others_.push_back({Tokenizer(page, Reading{false, true})});
  if (holds_tag(page, "select")) others_.push_back({Tokenizer(page, Reading{true, false})});
}

// A piece agrees when every other reading has the same piece: the same
// bytes, in the same place, inside or outside the email_off markers alike.
bool Readings::next(Piece& piece) {
  if (!default_.next(piece)) return false;
  for (Other& other : others_) {
    while (other.more && other.piece.end <= piece.begin) other.more = other.tokenizer.next(other.piece);
    const Piece& theirs = other.piece;
    if (!other.more || theirs.begin != piece.begin || theirs.end != piece.end || theirs.place != piece.place ||
        theirs.email_off != piece.email_off) {
      piece.readings_differ = true;
    }
  }
  return true;
}
