#include "readings.h"

#include <algorithm>
#include <cstring>

#include "core/ascii.h"

namespace {

// Whether the bytes from at to end begin with the lower-case name, in any
// case.
bool name_at(const char* at, const char* end, std::string_view lower) {
  return starts_with_ignoring_case(std::string_view(at, end - at), lower);
}

}  // namespace

unsigned held_tags(std::string_view page) {
  constexpr unsigned all = noscript_tag | select_tag | tag_after_template;
  unsigned held = 0;
  bool template_seen = false;
  const char* const end = page.data() + page.size();
  for (const char* at = page.data(); at != end && held != all;) {
    at = static_cast<const char*>(std::memchr(at, '<', end - at));
    if (at == nullptr || ++at == end) break;
    // Most tags are none of them: their first letter tells.  Only after a
    // template can a title, noframes, base, basefont, bgsound or frameset
    // be read inside it.
    const auto after_template = [&] { return template_seen && !(held & tag_after_template); };
    switch (to_ascii_lower(*at)) {
      case 'n':
        if (!(held & noscript_tag) && name_at(at, end, "noscript")) held |= noscript_tag;
        if (after_template() && name_at(at, end, "noframes")) held |= tag_after_template;
        break;
      case 's':
        if (!(held & select_tag) && name_at(at, end, "select")) held |= select_tag;
        break;
      case 't':
        template_seen = template_seen || name_at(at, end, "template");
        if (after_template() && name_at(at, end, "title")) held |= tag_after_template;
        break;
      case 'b':
        if (after_template() && (name_at(at, end, "base") || name_at(at, end, "bgsound"))) held |= tag_after_template;
        break;
      case 'f':
        if (after_template() && name_at(at, end, "frameset")) held |= tag_after_template;
        break;
    }
  }
  return held;
}

namespace {

// The readings other than the browsers', in the order they are compared,
// each with the tags that call for it: all of them must be in the page.
struct OtherReading {
  ParserSettings settings;
  unsigned called_for_by;  // HeldTag bits
};

constexpr OtherReading other_readings[] = {
    {reading::scripting_off, noscript_tag},
    {reading::select_before_2025, select_tag},
    // Browsers not yet updated, and html5lib, with scripting off:
    // "<noscript><select><svg><script></noscript>" holds a script there.
    {reading::scripting_off_select_before_2025, noscript_tag | select_tag},
    // Chromium, with scripting on and off.
    {reading::chromium_templates, tag_after_template},
    {reading::chromium_templates_scripting_off, tag_after_template | noscript_tag},
};

}  // namespace

Readings::Readings(std::string_view page) : default_(page, reading::browsers) {
  const unsigned held = held_tags(page);
  for (const OtherReading& other : other_readings) {
    if ((held & other.called_for_by) == other.called_for_by) others_.push_back({Pieces(page, other.settings)});
  }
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
  // Most pages are read one way only, and its pieces go out as they come.
  if (others_.empty()) return default_.next(piece);
  if (rest_.begin == rest_.end) {
    if (!default_.next(rest_)) return false;
    whole_begin_ = rest_.begin;
  }
  piece = rest_;
  for (Other& other : others_) {
    while (other.more && other.piece.end <= piece.begin) other.more = other.pieces.next(other.piece);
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
  piece.cut = piece.begin != whole_begin_ || piece.end != rest_.end;
  rest_.begin = piece.end;
  return true;
}
