#include "places.h"

#include "core/ascii.h"
#include "hydration.h"

namespace {

// The elements that a framework hydrates, whose text nodes it compares
// with those it renders itself: text inside them gets references alone,
// which leave it one text node.  Astro's islands; the roots that other
// frameworks mark by their attributes are the page's own (hydration.h).
constexpr std::string_view framework_roots[] = {"astro-island"};

// Text that the parser reads otherwise than a body's: after a frameset it
// is dropped but for white space (and html5lib keeps the white space after
// it); an svg or MathML script or style runs or applies it; and in svg or
// MathML, anywhere inside math (MathML renders each text node on its own)
// or inside a framework's root it gets references alone.
Place text_place(const TextFacts& text) {
  if (text.in_frameset) return Place::frameset;
  if (text.foreign_holder == Name::script) return Place::script;
  if (text.foreign_holder == Name::style) return Place::style;
  if (text.current_namespace != Namespace::html || text.inside_math || text.inside_counted) {
    return Place::foreign_text;
  }
  return Place::text;
}

// The elements whose RCDATA, raw text or script data the tree builder
// starts are named by themselves.
Place holder_place(Name element) {
  switch (element) {
    case Name::title: return Place::title;
    case Name::textarea: return Place::textarea;
    case Name::script: return Place::script;
    case Name::style: return Place::style;
    case Name::xmp: return Place::xmp;
    case Name::iframe: return Place::iframe;
    case Name::noembed: return Place::noembed;
    case Name::noframes: return Place::noframes;
    case Name::noscript: return Place::noscript;
    default: return Place::tag;  // none other: markup, which nothing changes
  }
}

// The markers' rule: a comment whose data, white space trimmed, is
// "email_off" opens them, "/email_off" closes them.
enum class Marker { none, opening, closing };

Marker marker(std::string_view comment_data) {
  const std::string_view data = strip_ascii_whitespace(comment_data);
  return data == "email_off" ? Marker::opening : data == "/email_off" ? Marker::closing : Marker::none;
}

struct MarkerAt {
  std::size_t begin, end;
  Marker marker;
};

// The first marker in noscript's raw text from at to end, as a reading
// with scripting off has it there, a comment; none if there is none.  The
// comment states end a comment at the first "-->" or "--!>", and a
// marker's data holds no "-".  A marker holds no "<" either, so it ends
// before the "</noscript>" that ends the raw text.
MarkerAt next_noscript_marker(std::string_view page, std::size_t at, std::size_t end) {
  for (std::size_t open = page.find("<!--", at); open < end; open = page.find("<!--", open + 1)) {
    const std::string_view rest = page.substr(open);
    const std::size_t dash = rest.find('-', 4);
    if (dash == std::string_view::npos) break;
    const std::string_view after = rest.substr(dash);
    const std::size_t close = after.starts_with("-->") ? 3 : after.starts_with("--!>") ? 4 : 0;
    const Marker found = marker(rest.substr(4, dash - 4));
    if (close != 0 && found != Marker::none) return {open, open + dash + close, found};
  }
  return {end, end, Marker::none};
}

ParserSettings with_framework_roots(ParserSettings settings, const Hydration& hydration) {
  settings.counted_elements = framework_roots;
  settings.counted_attributes = hydration.roots;
  return settings;
}

// Where a stretch that the parser read stands.
Place place_of(const Stretch& stretch) {
  switch (stretch.read_as) {
    case ReadAs::text: return text_place(stretch.text);
    case ReadAs::attribute_value: return Place::attribute;
    case ReadAs::rcdata:
    case ReadAs::rawtext:
    case ReadAs::script_data: return holder_place(stretch.element);
    case ReadAs::plaintext: return Place::plaintext;
    case ReadAs::comment: return Place::comment;
    case ReadAs::cdata_section: return Place::cdata_section;
    case ReadAs::doctype: return Place::doctype;
    case ReadAs::markup: return Place::tag;
  }
  return Place::tag;
}

}  // namespace

Pieces::Pieces(std::string_view page, ParserSettings settings) : Pieces(page, settings, hydration_of(page)) {}

Pieces::Pieces(std::string_view page, ParserSettings settings, const Hydration& hydration)
    : page_(page),
      tokenizer_(page, with_framework_roots(settings, hydration)),
      text_(hydration.whole_document ? Place::foreign_text : Place::text) {}

// The piece of a stretch that is not a body's text or markup: its place,
// and the markers in it.
void Pieces::place_apart(const Stretch& stretch, Piece& piece) {
  piece.place = place_of(stretch);
  if (piece.place == Place::text) piece.place = text_;
  if (stretch.read_as == ReadAs::comment) {
    marker_comment(stretch);
  } else if (piece.place == Place::noscript) {
    at_ = end_ = stretch.end;
    cut_at_noscript_marker(piece);
  }
}

// A comment that is a marker opens or closes them for the pieces after it.
// In noscript's raw text a marker is a piece of its own, between the raw
// text before it and after it, which goes on to "</noscript>": a reader
// with scripting off has markup there and the marker as a comment, so that
// "<noscript><!--email_off-->a@b.org" puts a@b.org between the markers in
// both readings.  Script, style and the other raw-text and RCDATA elements
// are never markup, and a marker is text there.
void Pieces::marker_comment(const Stretch& comment) {
  const Marker found = marker(page_.substr(comment.detail_begin, comment.detail_end - comment.detail_begin));
  if (found != Marker::none) email_off_ = found == Marker::opening;
}

// piece is noscript's raw text to end_: it ends before the first marker
// in it, or is that marker.
void Pieces::cut_at_noscript_marker(Piece& piece) {
  const MarkerAt next = next_noscript_marker(page_, piece.begin, end_);
  if (next.begin > piece.begin) {
    piece.end = next.begin;
  } else {
    piece.end = next.end;
    email_off_ = next.marker == Marker::opening;
  }
  at_ = piece.end;
  in_noscript_ = at_ != end_;
}

bool Pieces::rest_of_noscript(Piece& piece) {
  piece = Piece{at_, end_, Place::noscript, email_off_};
  cut_at_noscript_marker(piece);
  return true;
}
