#include "readings.h"

#include <cstring>

#include "ascii.h"

HeldTags held_tags(std::string_view page) {
  HeldTags held;
  for (std::size_t at = 0; at < page.size() && !(held.noscript && held.select); ++at) {
    const void* found = std::memchr(page.data() + at, '<', page.size() - at);
    if (found == nullptr) break;
    at = static_cast<const char*>(found) - page.data();
    const std::string_view rest = page.substr(at + 1);
    held.noscript = held.noscript || starts_with_ignoring_case(rest, "noscript");
    held.select = held.select || starts_with_ignoring_case(rest, "select");
  }
  return held;
}

Readings::Readings(std::string_view page) : default_(page) {
  const HeldTags held = held_tags(page);
  if (held.noscript) others_.push_back({Tokenizer(page, Reading{false, true})});
  if (held.select) others_.push_back({Tokenizer(page, Reading{true, false})});
}

// A piece agrees when every other reading has the same piece: the same
// bytes, in the same place, inside or outside the email_off markers alike.
// It stands between the markers only where every reading puts all of it
// there: in "<noscript><!--email_off--><p>a@b.org" the default reading's
// one piece of raw text after the marker is three pieces with scripting
// off, each between the markers too.
bool Readings::next(Piece& piece) {
  if (!default_.next(piece)) return false;
  for (Other& other : others_) {
    while (other.more && other.piece.end <= piece.begin) other.more = other.tokenizer.next(other.piece);
    const Piece& theirs = other.piece;
    if (!other.more || theirs.begin != piece.begin || theirs.end != piece.end || theirs.place != piece.place ||
        theirs.email_off != piece.email_off) {
      piece.readings_differ = true;
    }
    // Their pieces that end inside this one are of no use to the next.
    while (piece.email_off && other.more && theirs.email_off && theirs.end < piece.end) {
      other.more = other.tokenizer.next(other.piece);
    }
    piece.email_off = piece.email_off && other.more && theirs.email_off;
  }
  return true;
}
