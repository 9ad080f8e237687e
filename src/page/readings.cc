/*
 * Reads one page in more than one way and marks the pieces on which the readings disagree. A quick
 * scan for two tag names decides which further tokenizers run at all; next then hands out the
 * default reading's pieces and moves the others along behind it.
 */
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
