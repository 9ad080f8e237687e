#include "readings.h"

#include <algorithm>
#include <cstring>

#include "core/ascii.h"

HeldTags held_tags(std::string_view page) {
  HeldTags held;
  bool template_seen = false;
  for (std::size_t at = 0; at < page.size() && !(held.noscript && held.select && held.template_rules); ++at) {
    const void* found = std::memchr(page.data() + at, '<', page.size() - at);
    if (found == nullptr) break;
    at = static_cast<const char*>(found) - page.data();
    // Most tags are none of them: their first letter tells.
    const std::string_view rest = page.substr(at + 1);
    switch (at + 1 < page.size() ? to_ascii_lower(page[at + 1]) : '\0') {
      case 'n':
        held.noscript = held.noscript || starts_with_ignoring_case(rest, "noscript");
        // Only after a template can one of these be read inside it.
        held.template_rules = held.template_rules || (template_seen && starts_with_ignoring_case(rest, "noframes"));
        break;
      case 's':
        held.select = held.select || starts_with_ignoring_case(rest, "select");
        break;
      case 't':
        template_seen = template_seen || starts_with_ignoring_case(rest, "template");
        held.template_rules = held.template_rules || (template_seen && starts_with_ignoring_case(rest, "title"));
        break;
      case 'b':
        held.template_rules = held.template_rules || (template_seen && (starts_with_ignoring_case(rest, "base") ||
                                                                      starts_with_ignoring_case(rest, "bgsound")));
        break;
      case 'f':
        held.template_rules = held.template_rules || (template_seen && starts_with_ignoring_case(rest, "frameset"));
        break;
    }
  }
  return held;
}

Readings::Readings(std::string_view page) : default_(page) {
  const HeldTags held = held_tags(page);
  if (held.noscript) others_.push_back({Tokenizer(page, Reading{false, true})});
  if (held.select) others_.push_back({Tokenizer(page, Reading{true, false})});
  // Browsers not yet updated, and html5lib, with scripting off:
  // "<noscript><select><svg><script></noscript>" holds a script there.
  if (held.noscript && held.select) others_.push_back({Tokenizer(page, Reading{false, false})});
  // Chromium, with scripting on and off.
  if (held.template_rules) others_.push_back({Tokenizer(page, Reading{true, true, false})});
  if (held.template_rules && held.noscript) others_.push_back({Tokenizer(page, Reading{false, true, false})});
}

namespace {

// Text, foreign text and RCDATA differ only in how a rewrite may hide them:
// references alone undo themselves in all of them.
// "<select><math><mi>a@b.co" is text in MathML by the rules of 2025 and
// text in the select before them; "<select><title><textarea>a@b.co" is the
// title's text by the rules of 2025 and the textarea's before them.
bool decodes_references(Place place) {
  return place == Place::text || place == Place::foreign_text || place == Place::title || place == Place::textarea;
}

}  // namespace

// The pieces given out are the default reading's, cut wherever another
// reading's pieces begin or end, so that each lies within one piece of
// every reading.  One agrees when every reading has its bytes in the same
// place, inside or outside the email_off markers alike.  Places that all
// decode references agree too, and text then gets references alone, as
// foreign text.  A piece stands between the markers only where every
// reading puts it there: in "<noscript><!--email_off--><p>a@b.org" the
// default reading's raw text after the marker is cut into three pieces by
// the reading with scripting off, each between the markers in both.
bool Readings::next(Piece& piece) {
  if (rest_.begin == rest_.end && !default_.next(rest_)) return false;
  piece = rest_;
  for (Other& other : others_) {
    while (other.more && other.piece.end <= piece.begin) other.more = other.tokenizer.next(other.piece);
    const Piece& theirs = other.piece;
    if (!other.more) {
      piece.readings_differ = true;
      continue;
    }
    piece.end = std::min(piece.end, theirs.end);
    const bool alike = theirs.place == piece.place || (decodes_references(theirs.place) && decodes_references(piece.place));
    if (!alike || theirs.email_off != piece.email_off) {
      piece.readings_differ = true;
    } else if (theirs.place != piece.place && piece.place == Place::text) {
      piece.place = Place::foreign_text;
    }
    piece.email_off = piece.email_off && theirs.email_off;
  }
  rest_.begin = piece.end;
  return true;
}
