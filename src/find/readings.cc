#include "readings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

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
  const char* words;       // as --check names it
};

constexpr OtherReading other_readings[] = {
    {reading::scripting_off, noscript_tag, "with scripting off"},
    {reading::select_before_2025, select_tag, "by the select rules before 2025"},
    // Browsers not yet updated, and html5lib, with scripting off:
    // "<noscript><select><svg><script></noscript>" holds a script there.
    {reading::scripting_off_select_before_2025, noscript_tag | select_tag,
     "with scripting off and the select rules before 2025"},
    // Chromium, with scripting on and off.
    {reading::chromium_templates, tag_after_template, "by Chromium's template rules"},
    {reading::chromium_templates_scripting_off, tag_after_template | noscript_tag,
     "by Chromium's template rules with scripting off"},
};

}  // namespace

const char* reading_words(unsigned char reading) {
  return reading == 0 ? "" : other_readings[reading - 1].words;
}

Readings::Readings(std::string_view page, const Hydration& hydration)
    : page_(page), default_(page, reading::browsers, hydration) {
  const unsigned held = held_tags(page);
  for (unsigned char i = 0; i < std::size(other_readings); ++i) {
    const OtherReading& other = other_readings[i];
    if ((held & other.called_for_by) == other.called_for_by) {
      others_.push_back({Pieces(page, other.settings, hydration), static_cast<unsigned char>(i + 1)});
    }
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

// The place that a piece which two readings put in places a and b is
// hidden as, or nullopt if no rewrite serves both.  Places that decode
// references take references alone, text as foreign text.  Noscript's raw
// text, which a reading with scripting on neither renders nor decodes,
// takes the other reading's text or attribute value: a script that puts it
// back into the page (el.innerHTML = noscript.textContent) parses it as
// HTML, which decodes them too.
std::optional<Place> joint_place(Place a, Place b) {
  if (a == b) return a;
  if (b == Place::noscript) std::swap(a, b);
  if (a == Place::noscript) {
    if (b == Place::attribute || decodes_references(b)) return b == Place::text ? Place::foreign_text : b;
    return std::nullopt;
  }
  if (decodes_references(a) && decodes_references(b)) return a == Place::text ? Place::foreign_text : a;
  return std::nullopt;
}

// The start tags that switch the tokenizer to raw text, RCDATA or
// plaintext, or begin svg or math, by their names' start ("<scripts" too).
constexpr std::string_view tokenizer_switches[] = {"title", "textarea", "style", "xmp", "iframe", "noembed",
                                                   "noframes", "script", "noscript", "plaintext", "svg", "math"};

// Where a script that puts noscript's raw text from `from` back into the
// page (div.innerHTML = noscript.textContent) may start to read it otherwise
// than the page's reading with scripting off: at its first start tag that
// switches the tokenizer or begins foreign content, which the page's
// context may ignore where a div's honours it.
// "<noscript><frameset><plaintext><img alt=a@b.co>" has an attribute with
// scripting off (the frameset ignores the img) and plaintext in the div.
// Before it both read the same tags alike.  The raw text's end otherwise:
// "</noscript" and white space, "/" or ">", or the page's end.
std::size_t reinsert_apart(std::string_view page, std::size_t from) {
  for (std::size_t at = page.find('<', from); at != std::string_view::npos; at = page.find('<', at + 1)) {
    const std::string_view tag = page.substr(at + 1);
    if (starts_with_ignoring_case(tag, "/noscript")) {
      const char after = tag.size() > 9 ? tag[9] : '>';
      if (is_ascii_whitespace(after) || after == '/' || after == '>') return page.size();
    }
    for (std::string_view name : tokenizer_switches) {
      if (starts_with_ignoring_case(tag, name)) return at;
    }
  }
  return page.size();
}

}  // namespace

// The pieces given out are the default reading's, cut wherever another
// reading's pieces begin or end, so that each lies within one piece of
// every reading.  One agrees when every reading has its bytes in the same
// place, or in places that one rewrite hides alike (joint_place), inside
// or outside the email_off markers alike.  A piece stands between the
// markers only where every reading puts it there: in
// "<noscript><!--email_off--><p>a@b.org" the default reading's raw text
// after the marker is cut into three pieces by the reading with scripting
// off, each between the markers in both.  The first reading whose place
// differs from the default's where the readings disagree, or where the
// default has noscript's raw text, is the one --check names beside it.
bool Readings::next(Piece& piece) {
  // Most pages are read one way only, and its pieces go out as they come.
  if (others_.empty()) return default_.next(piece);
  if (rest_.begin == rest_.end) {
    if (!default_.next(rest_)) return false;
    whole_begin_ = rest_.begin;
    if (rest_.place == Place::noscript && !in_noscript_) reinserted_apart_ = reinsert_apart(page_, rest_.begin);
    in_noscript_ = rest_.place == Place::noscript;
  }
  piece = rest_;
  const Place own = piece.place;
  for (Other& other : others_) {
    while (other.more && other.piece.end <= piece.begin) other.more = other.pieces.next(other.piece);
    const Piece& theirs = other.piece;
    if (!other.more) {
      piece.readings_differ = true;
      continue;
    }
    piece.end = std::min(piece.end, theirs.end);
    const std::optional<Place> joint = joint_place(piece.place, theirs.place);
    const bool differ = !joint || theirs.email_off != piece.email_off;
    if (joint) piece.place = *joint;
    if (piece.apart.reading == 0 && (differ || (own == Place::noscript && theirs.place != own))) {
      piece.apart = {own, theirs.place, other.reading, theirs.email_off};
    }
    piece.readings_differ = piece.readings_differ || differ;
    piece.email_off = piece.email_off && theirs.email_off;
  }
  if (own == Place::noscript && !piece.readings_differ && piece.end > reinserted_apart_) {
    piece.readings_differ = true;
    piece.apart.reinserted_apart = true;
  }
  if (piece.readings_differ) piece.place = own;
  piece.cut = piece.begin != whole_begin_ || piece.end != rest_.end;
  rest_.begin = piece.end;
  return true;
}
