#include "places.h"

#include <algorithm>
#include <string>

#include "core/ascii.h"
#include "html/references.h"
#include "hydration.h"

namespace {

// The JavaScript MIME type essences, which make a script classic.
constexpr std::string_view javascript_essences[] = {
    "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
    "text/ecmascript", "text/javascript", "text/javascript1.0", "text/javascript1.1", "text/javascript1.2",
    "text/javascript1.3", "text/javascript1.4", "text/javascript1.5", "text/jscript", "text/livescript",
    "text/x-ecmascript", "text/x-javascript"};

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alphanumeric(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool is_http_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a MIME type, as the MIME Sniffing standard parses it, is a JSON
// MIME type: its type, "/", its subtype up to any ";" and the white space
// before it, both HTTP tokens.  "application/ld+json;profile=x" is one,
// "application/ld+json x" and "+json" are not.
bool is_json_mime_type(std::string_view mime) {
  while (!mime.empty() && is_http_whitespace(mime.front())) mime.remove_prefix(1);
  const std::size_t slash = mime.find('/');
  if (slash == std::string_view::npos || !is_http_token(mime.substr(0, slash))) return false;
  std::string_view subtype = mime.substr(slash + 1);
  subtype = subtype.substr(0, subtype.find(';'));
  while (!subtype.empty() && is_http_whitespace(subtype.back())) subtype.remove_suffix(1);
  if (!is_http_token(subtype)) return false;
  const std::string_view type = mime.substr(0, slash);
  const std::size_t size = subtype.size();
  return (size >= 5 && equals_ignoring_case(subtype.substr(size - 5), "+json")) ||
         (equals_ignoring_case(subtype, "json") &&
          (equals_ignoring_case(type, "application") || equals_ignoring_case(type, "text")));
}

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

ScriptType script_type(std::string_view type_string) {
  for (std::string_view essence : javascript_essences) {
    if (equals_ignoring_case(type_string, essence)) return ScriptType::classic;
  }
  if (equals_ignoring_case(type_string, "module")) return ScriptType::module;
  if (equals_ignoring_case(type_string, "importmap") || equals_ignoring_case(type_string, "speculationrules") ||
      is_json_mime_type(type_string)) {
    return ScriptType::json;
  }
  return ScriptType::other;
}

// The HTML standard's script block's type string, from the attribute that
// the tokenizer names, its references decoded: an empty type or language
// (or neither) is a classic script; a type counts with its white space
// stripped, and a language as "text/" and the language: language=JavaScript
// is "text/JavaScript", and classic.
ScriptType Pieces::script_type_of(const Stretch& script_data) const {
  if (script_data.script_type_attribute == ScriptTypeAttribute::none) return ScriptType::classic;
  const std::size_t begin = script_data.detail_begin, end = script_data.detail_end;
  if (begin == end) return ScriptType::classic;
  std::string_view value = page_.substr(begin, end - begin);
  std::string decoded;
  if (value.find('&') != std::string_view::npos) {
    decoded = decode_references(page_, true, ByteEncoding::unread, begin, end).text;
    value = decoded;
  }
  if (script_data.script_type_attribute == ScriptTypeAttribute::type) return script_type(strip_ascii_whitespace(value));
  return script_type("text/" + std::string(value));
}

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
  if (stretch.read_as == ReadAs::script_data) {
    piece.script_type = script_type_of(stretch);
  } else if (piece.place == Place::script) {
    // An svg script's text is text, its references decoded and its
    // comments none of it: no script's syntax reads it from the bytes.
    piece.script_type = ScriptType::other;
  } else if (stretch.read_as == ReadAs::comment) {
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
