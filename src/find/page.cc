#include "page.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "addresses.h"
#include "at_signs.h"
#include "core/ascii.h"
#include "core/filler.h"
#include "core/reference.h"
#include "html/references.h"
#include "hydration.h"
#include "json_file.h"
#include "percent.h"
#include "ranges.h"
#include "readings.h"
#include "script_file.h"
#include "unicode.h"

const char* place_name(Place place) {
  switch (place) {
    case Place::text:
    case Place::foreign_text: return "text";
    case Place::attribute: return "attribute";
    case Place::mailto_link: return "mailto link";
    case Place::title: return "title";
    case Place::textarea: return "textarea";
    case Place::script: return "script";
    case Place::style: return "style";
    case Place::xmp: return "xmp";
    case Place::iframe: return "iframe";
    case Place::noembed: return "noembed";
    case Place::noframes: return "noframes";
    case Place::noscript: return "noscript";
    case Place::plaintext: return "plaintext";
    case Place::frameset: return "frameset";
    case Place::comment: return "comment";
    case Place::cdata_section: return "CDATA section";
    case Place::doctype: return "doctype";
    case Place::tag: return "tag";
    case Place::json_string: return "JSON string";
    case Place::script_string: return "script string";
    case Place::xml_text: return "XML text";
    case Place::xml_attribute: return "XML attribute";
    case Place::text_file: return "text file";
  }
  return "text";
}

std::string place_words(const Finding& finding) {
  const PlacesApart& apart = finding.apart;
  if (apart.reading == 0) return place_name(finding.place);
  const std::string browsers = place_name(apart.browsers);
  const char* reading = reading_words(apart.reading);
  // The same place, between the email_off markers in one reading alone.
  if (apart.other == apart.browsers) {
    if (apart.other_email_off) return browsers + ", or " + browsers + " between the email_off markers " + reading;
    return browsers + " between the email_off markers, or " + browsers + " outside them " + reading;
  }
  const std::string words = browsers + ", or " + place_name(apart.other) + " " + reading;
  return apart.reinserted_apart ? words + ", and otherwise to a script that reinserts it" : words;
}

namespace {

// The places whose text the parser decodes references in, and so where
// references can stand for the address.
bool is_hideable(Place place) {
  return place == Place::text || place == Place::foreign_text || place == Place::attribute ||
         place == Place::mailto_link || place == Place::title || place == Place::textarea;
}

bool is_in_attribute(Place place) {
  return place == Place::attribute || place == Place::mailto_link;
}

// Whether a character of the page, written as its numeric reference, is
// read back as itself.  NUL and CR are not: the parser replaces "&#0;" and
// turns a CR of the page into LF before it reads a reference, and the
// references of U+0080 to U+009F stand for windows-1252's characters
// ("&#154;" is "\u0161").  Such characters keep their bytes.
bool reads_back(std::string_view character) {
  const unsigned char first = static_cast<unsigned char>(character[0]);
  const unsigned char second = character.size() > 1 ? static_cast<unsigned char>(character[1]) : 0;
  return first != 0 && first != '\r' && !(first == 0xC2 && second >= 0x80 && second <= 0x9F);
}

// What a span is replaced with, unit by unit: reference(c) for each code
// point it decodes to, copy(bytes) for the source of a character not
// read (unread_character) or not read back from its reference, which
// stays as it is.
template <typename Reference, typename Copy>
void for_each_replacement(std::string_view span, bool in_attribute, ByteEncoding encoding, Reference&& reference,
                          Copy&& copy) {
  for (const SourceUnit& unit : SourceUnits(span, in_attribute, encoding)) {
    // Most of an address is ASCII that stands for itself, written as its
    // one reference at once; but a CR is not read back (reads_back).
    if (const char c = span[unit.at]; decodes_to_itself(c) && c != '\r') {
      reference(static_cast<unsigned char>(c));
      continue;
    }
    const std::string_view characters = unit.decoded.characters();
    if (unit.decoded.is_unread() || (span[unit.at] != '&' && !reads_back(characters))) {
      copy(span.substr(unit.at, unit.decoded.length));
    } else {
      for (std::size_t k = 0; k < characters.size();) {
        const Utf8Character character = utf8_at(characters, k);
        k += character.length;
        reference(character.code_point);
      }
    }
  }
}

// Whether replacing the span with references alone would change its bytes,
// compared as the replacement is made, so that a long mailto: link needs no
// copy.
bool references_change(std::string_view span, bool in_attribute, ByteEncoding encoding) {
  std::size_t at = 0;
  bool same = true;
  const auto compare = [&](std::string_view bytes) {
    same = same && span.substr(at, bytes.size()) == bytes;
    if (same) at += bytes.size();
  };
  for_each_replacement(
      span, in_attribute, encoding,
      [&compare](char32_t c) {
        char reference[max_reference_length];
        compare({reference, format_character_reference(c, reference)});
      },
      compare);
  return !same || at != span.size();
}

// A piece whose text is hidden, as the finding reads it, and the page's
// regular expression matches that start in it.
struct HideablePiece {
  std::string_view page;
  ByteEncoding encoding;
  const Piece& piece;
  std::span<const Match> raw;

  PageRange bytes() const { return {piece.begin, piece.end}; }
  Place place() const { return piece.place; }
  // The page up to the piece's end, which its references look no further
  // than, and whose offsets are the page's.
  std::string_view source() const { return page.substr(0, piece.end); }
  bool in_attribute() const { return is_in_attribute(piece.place); }
};

void add_finding(const HideablePiece& piece, PageRange bytes, std::string address, Place place, bool found_in_source,
                 std::vector<Finding>& findings) {
  const std::string_view span = bytes_of(piece.page, bytes);
  const bool plain = found_in_source || is_plain(span, address);
  const bool changed = place == Place::text || references_change(span, is_in_attribute(place), piece.encoding);
  findings.push_back({bytes.begin, bytes.end, std::move(address), place, plain, changed});
}

// A hideable piece is decoded in windows, so that the memory it takes stays
// bounded however long the piece is.  A window ends after a " ", "\n" or
// "\t" once it holds window_size bytes: no address, handle or URL user part
// reaches across those, so the windows together find what the whole piece
// would.  A run without them ends, from twice that size, after a character
// that no address or URL user part holds ("," or "&amp;", but not "&amp"
// before "x@y.org", which a regular expression reads as "ampx@y.org"), and
// from four times at any character: an address cut there is no real one.
constexpr std::size_t window_size = 16 * 1024;

bool ends_words(const DecodedUnit& unit, char last_byte) {
  if (may_be_in_address(last_byte)) return false;
  for (char c : unit.characters()) {
    if (may_be_in_address(c)) return false;
  }
  return true;
}

// The first " ", "\n" or "\t" in text[from, to), or to: each memchr looks
// no further than the one before found.  Each of them is a unit of its own
// wherever it stands, as no reference and no character of the page's
// encoding holds one after its first byte, so one found is where a unit
// ends without the units before it decoded.
std::size_t first_blank(std::string_view text, std::size_t from, std::size_t to) {
  for (char blank : {' ', '\n', '\t'}) {
    if (const void* at = std::memchr(text.data() + from, blank, to - from); at != nullptr) {
      to = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    }
  }
  return to;
}

// Where a window that holds no blank from window_size bytes to twice that
// ends: unit by unit, each unit of a byte that decodes to itself passed
// over as that byte alone.
std::size_t window_end_past_blanks(const HideablePiece& piece, std::size_t from) {
  const std::string_view source = piece.source();
  for (std::size_t at = from; at < source.size();) {
    const char c = source[at];
    if (decodes_to_itself(c)) {
      const std::size_t size = at + 1 - from;
      if ((size >= 2 * window_size && !may_be_in_address(c)) || size >= 4 * window_size) return at + 1;
      ++at;
      continue;
    }
    const DecodedUnit unit = decode_unit(source, at, piece.in_attribute(), piece.encoding);
    at += unit.length;
    const std::size_t size = at - from;
    if ((size >= 2 * window_size && ends_words(unit, source[at - 1])) || size >= 4 * window_size) return at;
  }
  return source.size();
}

// Where the window that starts at the page's byte from ends.  Most windows
// end at the first blank past window_size bytes, which comes before any
// unit can end one otherwise: those need twice the size.
std::size_t window_end(const HideablePiece& piece, std::size_t from) {
  const std::string_view source = piece.source();
  if (source.size() - from <= window_size) return source.size();
  const std::size_t words_from = std::min(source.size(), from + 2 * window_size);
  const std::size_t blank = first_blank(source, from + window_size - 1, words_from);
  if (blank < words_from) return blank + 1;
  if (words_from == source.size()) return source.size();
  return window_end_past_blanks(piece, from);
}

// A window of a piece, its references decoded, and the page's regular
// expression matches that start in it.
struct Window {
  const HideablePiece& piece;
  PageRange bytes;
  DecodedWindow decoded;
  std::span<const Match> raw;
};

// The windows of a piece that may hold an address, one by one.
template <typename Read>
void for_each_window(const HideablePiece& piece, Read&& read) {
  const std::string_view source = piece.source();
  auto raw = piece.raw.begin();
  for (std::size_t begin = piece.bytes().begin; begin < source.size();) {
    const PageRange bytes{begin, window_end(piece, begin)};
    const auto window_raw = raw;
    while (raw != piece.raw.end() && raw->begin < bytes.end) ++raw;
    if (window_raw != raw || last_at_sign_candidate(bytes_of(source, bytes)) != std::string_view::npos) {
      DecodedText text = decode_references(source, piece.in_attribute(), piece.encoding, bytes.begin, bytes.end);
      // Read as a harvester that percent-decodes reads it: "jo%40example.org"
      // is "jo@example.org", and "%40" the "@" that a filler follows.
      percent_decode(piece.page, text);
      Window window{piece, bytes, DecodedWindow(std::move(text)), {window_raw, raw}};
      read(window);
    }
    begin = bytes.end;
  }
}

// Where a mailto: link's addresses start in an attribute value (after its
// "mailto:"), or npos if it is none.
std::size_t mailto_link_start(const HideablePiece& piece) {
  constexpr std::string_view scheme = "mailto:";
  std::size_t matched = 0;
  for (const SourceUnit& unit : SourceUnits(piece.source(), true, ByteEncoding::unread, piece.bytes().begin)) {
    for (char c : unit.decoded.characters()) {
      if (matched == 0 && is_ascii_whitespace(c)) continue;
      if (to_ascii_lower(c) != scheme[matched]) return std::string_view::npos;
      if (++matched == scheme.size()) return unit.end();
    }
  }
  return std::string_view::npos;
}

// A mailto: link is hidden whole after its "mailto:", query and all, so
// that no part of it stands in the source: one finding for that, named by
// its first address, and one for each further address, which the first one
// replaces, so that --check lists them all.
void find_in_mailto_link(const HideablePiece& piece, std::size_t link, std::vector<Finding>& findings) {
  const std::size_t first = findings.size();
  const PageRange whole{link, piece.bytes().end};
  // Both lists run in order: a raw match that overlaps an address ends
  // after its begin.
  auto next_raw = piece.raw.begin();
  const auto found_in_source = [&next_raw, &piece](PageRange bytes) {
    while (next_raw != piece.raw.end() && next_raw->end <= bytes.begin) ++next_raw;
    return next_raw != piece.raw.end() && next_raw->begin < bytes.end;
  };
  for_each_window(piece, [&](const Window& window) {
    for (const Match& match : find_addresses(window.decoded.text())) {
      const TextRange characters = text_range(match);
      const PageRange bytes = window.decoded.source_of(characters);
      std::string address(window.decoded.text(characters));
      const bool plain = found_in_source(bytes) || is_plain(bytes_of(piece.page, bytes), address);
      if (findings.size() == first) {
        add_finding(piece, whole, std::move(address), Place::mailto_link, plain, findings);
      } else {
        findings.push_back({bytes.begin, bytes.end, std::move(address), Place::mailto_link, plain, false});
      }
    }
  });
  if (findings.size() == first && !piece.raw.empty()) {
    add_finding(piece, whole, std::string(bytes_of(piece.page, page_range(piece.raw.front()))), Place::mailto_link,
                true, findings);
  }
}

// The finding in findings[first, last), which run in order and do not
// overlap, that overlaps the page's bytes; null if none.
Finding* overlapping(std::vector<Finding>& findings, std::size_t first, std::size_t last, PageRange bytes) {
  const auto from = findings.begin() + static_cast<std::ptrdiff_t>(first);
  const auto to = findings.begin() + static_cast<std::ptrdiff_t>(last);
  const auto found =
      std::upper_bound(from, to, bytes.begin, [](std::size_t offset, const Finding& finding) {
        return offset < finding.end;
      });
  return found != to && found->begin < bytes.end ? &*found : nullptr;
}

void sort_from(std::vector<Finding>& findings, std::size_t first) {
  std::sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(),
            [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
}

// Adds the window's characters as a finding unless they overlap one of
// findings[first, last), or the last finding after those; says whether it
// did.  An overlapped finding counts as plain too if this one was found in
// the source.
bool add_unless_overlapping(const Window& window, TextRange characters, std::string address, bool found_in_source,
                            std::vector<Finding>& findings, std::size_t first, std::size_t last) {
  if (characters.begin >= characters.end) return false;
  const PageRange bytes = window.decoded.source_of(characters);
  Finding* other = overlapping(findings, first, last, bytes);
  if (other == nullptr && findings.size() > last) {
    other = overlapping(findings, findings.size() - 1, findings.size(), bytes);
  }
  if (other != nullptr) {
    other->plain = other->plain || found_in_source;
    return false;
  }
  add_finding(window.piece, bytes, std::move(address), window.piece.place(), found_in_source, findings);
  return true;
}

// A regular expression's match over the page's bytes, which may start
// inside a reference ("&#64x@y.org" holds "64x@y.org"): what is replaced
// is every character it touches.
bool add_raw(const Window& window, PageRange match, std::vector<Finding>& findings, std::size_t first,
             std::size_t last) {
  return add_unless_overlapping(window, window.decoded.touched_by(match),
                                std::string(bytes_of(window.piece.page, match)), true, findings, first, last);
}

// The addresses of a window: those found with the references decoded, and
// any that a regular expression over the source finds besides.  None
// overlaps another: a raw match overlaps no other raw match, and the
// decoded ones run in order.
void find_in_window(const Window& window, std::vector<Finding>& findings) {
  const std::size_t first = findings.size();
  for (const Match& match : find_addresses(window.decoded.text())) {
    const TextRange characters = text_range(match);
    add_unless_overlapping(window, characters, std::string(window.decoded.text(characters)), false, findings, first,
                           first);
  }
  const std::size_t decoded = findings.size();
  for (const Match& raw : window.raw) {
    if (raw.end <= window.piece.bytes().end) add_raw(window, page_range(raw), findings, first, decoded);
  }
  sort_from(findings, first);
}

// A stretch of a window between two findings, and the findings on either
// side of it, no_finding where the window's edge is.  Findings are only
// appended until the window is read, so the indices hold.
constexpr std::size_t no_finding = static_cast<std::size_t>(-1);

struct Gap {
  PageRange bytes;
  std::size_t previous, next;
};

// The decoded characters of the text node that a second run's decoder
// reads around a gap: from the filler comment after the previous address's
// last "@" (or after its last character, filler_at_end) to the next
// address's "@", that "@" included: "b.co, or x@" of "a@b.co, or x@y.org".
TextRange text_node(const Window& window, const Gap& gap, const std::vector<Finding>& findings) {
  const std::string_view text = window.decoded.text();
  TextRange node{window.decoded.character_at(gap.bytes.begin), text.size()};
  if (gap.previous != no_finding && !findings[gap.previous].filler_at_end) {
    node.begin = text.rfind('@', window.decoded.character_at(findings[gap.previous].end) - 1) + 1;
  }
  if (gap.next != no_finding) {
    node.end = text.find('@', window.decoded.character_at(findings[gap.next].begin)) + 1;
  }
  return node;
}

// A second run reads what the rewrite leaves between the addresses apart
// from them: its regular expression the source up to the "&" and after
// the ";" or "-->" of a replacement, and in text its decoder the text node
// around the gap (text_node).  An address that was none for what stood
// around it can be one then.  Adds those in the gap, or marks the previous
// address filler_at_end where one in the node starts in that address's
// domain, so that the gap is to be read again; says whether it did either.
bool read_gap(const Window& window, const Gap& gap, std::vector<Finding>& findings) {
  const std::size_t first = findings.size();
  for (const Match& match : find_addresses(bytes_of(window.piece.page, gap.bytes))) {
    add_raw(window, page_range(match, gap.bytes.begin), findings, first, first);
  }
  if (window.piece.place() != Place::text) return findings.size() > first;
  const std::size_t raws = findings.size();
  const TextRange in_gap = window.decoded.characters_in(gap.bytes);
  const TextRange node = text_node(window, gap, findings);
  // An address there holds an "@" of the gap: the node has none before the
  // gap, and the only one after it ends the node.
  for (const Match& match : find_addresses(window.decoded.text(node))) {
    const TextRange found = text_range(match, node.begin);
    const TextRange characters{found.begin, std::min(found.end, in_gap.end)};
    if (characters.begin < in_gap.begin) {
      findings[gap.previous].filler_at_end = true;
      return true;
    }
    add_unless_overlapping(window, characters, std::string(window.decoded.text(characters)), false, findings, first,
                           raws);
  }
  return findings.size() > first;
}

// Reads each gap between the window's findings, and again each gap that
// an address found there splits, until none holds another.  Only the gap
// a finding splits can change, so each is read again alone.
void read_gaps(const Window& window, std::size_t first, std::vector<Finding>& findings) {
  std::vector<Gap> pending;
  // Pushes the gaps that findings[next, end) split the gap around into.
  const auto push_gaps = [&](std::size_t next, const Gap& around) {
    Gap gap = around;
    for (std::size_t i = next; i < findings.size(); ++i) {
      gap.bytes.end = findings[i].begin;
      gap.next = i;
      pending.push_back(gap);
      gap.bytes.begin = findings[i].end;
      gap.previous = i;
    }
    gap.bytes.end = around.bytes.end;
    gap.next = around.next;
    pending.push_back(gap);
  };
  push_gaps(first, {window.bytes, no_finding, no_finding});
  while (!pending.empty()) {
    const Gap gap = pending.back();
    pending.pop_back();
    if (gap.bytes.begin >= gap.bytes.end) continue;
    const std::size_t added = findings.size();
    if (!read_gap(window, gap, findings)) continue;
    sort_from(findings, added);
    push_gaps(added, gap);
  }
  sort_from(findings, first);
}

// The addresses in a piece whose text is hidden, window by window.
void find_in_hideable_piece(std::string_view page, ByteEncoding encoding, const Piece& piece, const Match* raw,
                            const Match* raw_end, std::vector<Finding>& findings) {
  const HideablePiece hideable{page, encoding, piece, {raw, raw_end}};
  if (raw == raw_end && last_at_sign_candidate(bytes_of(page, hideable.bytes())) == std::string_view::npos) return;
  if (piece.place == Place::attribute) {
    const std::size_t link = mailto_link_start(hideable);
    if (link != std::string_view::npos) {
      find_in_mailto_link(hideable, link, findings);
      return;
    }
  }
  for_each_window(hideable, [&findings](const Window& window) {
    const std::size_t window_first = findings.size();
    find_in_window(window, findings);
    read_gaps(window, window_first, findings);
  });
}

// Whether the piece is a script's whole text (one stretch of script data,
// which no other reading cut), and one that no rewrite of its addresses
// can end elsewhere: it holds no "<!--", after which the tokenizer's
// escaped states would read "</script" and "<script" inside it, and an
// address such as "!--x@y.org" could stand in them.
bool is_whole_script_data(std::string_view page, const Piece& piece) {
  return !piece.cut && bytes_of(page, {piece.begin, piece.end}).find("<!--") == std::string_view::npos;
}

// The addresses of a script's strings, as a file of its syntax has them:
// a JSON type's whose text is a JSON text, a classic script's or a
// module's that the lexer reads with certainty (script_file.h); false,
// with nothing added, for one that is not, or whose bytes beyond ASCII are
// in an encoding other than UTF-8, or that stands in a head that a
// framework manages (managed_head_end), found for the first script that
// may hold an address and kept in head_end.
bool find_in_script(std::string_view page, ByteEncoding encoding, const Piece& piece,
                    std::optional<std::size_t>& head_end, std::vector<Finding>& findings) {
  const std::string_view text = bytes_of(page, {piece.begin, piece.end});
  if (text.find('@') == std::string_view::npos && text.find("\\u0040") == std::string_view::npos) return true;
  if (!is_whole_script_data(page, piece)) return false;
  if (!head_end.has_value()) head_end = managed_head_end(page);
  if (piece.begin < *head_end) return false;
  if (encoding != ByteEncoding::utf8 &&
      std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return false;
  }
  if (piece.script_type == ScriptType::json) return find_json_addresses(page, {piece.begin, piece.end}, findings).valid;
  const SourceGoal goal = piece.script_type == ScriptType::module ? SourceGoal::module : SourceGoal::script;
  return find_script_addresses(page, {piece.begin, piece.end}, goal, findings).certain;
}

// The last place that can begin an address: a candidate "@", or the
// escape of one in a script of a JSON type.
std::size_t last_candidate(std::string_view page) {
  const std::size_t at_sign = last_at_sign_candidate(page);
  if (at_sign == std::string_view::npos) return last_escaped_at_sign(page);
  // Only an escape after the last "@" can be later.
  const std::size_t escaped = last_escaped_at_sign(page.substr(at_sign + 1));
  return escaped == std::string_view::npos ? at_sign : at_sign + 1 + escaped;
}

// Where the readings put a piece in places of their own, its findings
// from first on name both for --check.
void name_places_apart(const Piece& piece, std::size_t first, std::vector<Finding>& findings) {
  if (piece.apart.reading == 0) return;
  for (std::size_t i = first; i < findings.size(); ++i) {
    findings[i].apart = piece.apart;
    // The other reading's attribute value is a mailto: link there.
    if (findings[i].place == Place::mailto_link) findings[i].apart.other = Place::mailto_link;
  }
}

}  // namespace

// Every finding holds an "@", a reference to one or a "%40", and begins in the piece
// that holds it or before: a page with none is not read at all, and the
// reading stops after the piece that holds the last.  The pieces up to there
// are those of the whole page, read alike.
std::vector<Finding> find_page_addresses(std::string_view page, TextForm form, ByteEncoding encoding) {
  return find_page_addresses_up_to(page, last_candidate(page), form, encoding);
}

namespace {

std::vector<Finding> find_read_as(std::string_view page, std::size_t last, TextForm form, ByteEncoding encoding,
                                  const Hydration& hydration) {
  std::vector<Finding> findings;
  const std::vector<Match> raw = find_addresses(page);
  std::size_t next_raw = 0;
  Readings readings(page, hydration);
  std::optional<std::size_t> head_end;
  // The pieces come in order: one forward scan finds for them all where
  // one may hold a candidate, and the others are not looked at again.
  std::size_t possible = next_possible_at_sign(page, 0);
  const auto may_hold_at_sign = [page, &possible](const Piece& piece) {
    if (possible < piece.begin) possible = next_possible_at_sign(page, piece.begin);
    return possible < piece.end;
  };
  Piece piece;
  while (readings.next(piece) && piece.begin <= last) {
    const std::size_t first_raw = next_raw;
    while (next_raw < raw.size() && raw[next_raw].begin < piece.end) ++next_raw;
    if (piece.email_off) continue;
    if (form == TextForm::references_only && piece.place == Place::text) piece.place = Place::foreign_text;
    // Where the readings differ, the bytes stay as they are, and --check
    // names the default reading's place.
    const std::size_t first = findings.size();
    if (is_hideable(piece.place) && !piece.readings_differ) {
      if (first_raw == next_raw && !may_hold_at_sign(piece)) continue;
      find_in_hideable_piece(page, encoding, piece, raw.data() + first_raw, raw.data() + next_raw, findings);
    } else if (!(piece.place == Place::script && piece.script_type != ScriptType::other && !piece.readings_differ &&
                 find_in_script(page, encoding, piece, head_end, findings))) {
      // A script that a syntax reads has the addresses of its strings;
      // otherwise they are reported as they stand.
      for (std::size_t i = first_raw; i < next_raw; ++i) {
        const std::string_view address = page.substr(raw[i].begin, raw[i].end - raw[i].begin);
        findings.push_back({raw[i].begin, raw[i].end, std::string(address), piece.place, true, false});
      }
    }
    name_places_apart(piece, first, findings);
  }
  return findings;
}

std::vector<std::pair<std::size_t, std::size_t>> changed_bytes(const std::vector<Finding>& findings) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const Finding& finding : findings) {
    if (finding.changed) ranges.emplace_back(finding.begin, finding.end);
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace

// A framework's word that the rewrite hides (inside a mailto: link, which
// it hides whole, or an address of its own) tells nothing: the page is read
// again without it, as a second run reads the rewrite.  In
// <a href="mailto:jo@example.org>__NUXT"> the word is in the link, and the
// page is no Nuxt page, its text's addresses hidden with filler comments.
std::vector<Finding> find_page_addresses_up_to(std::string_view page, std::size_t last, TextForm form,
                                               ByteEncoding encoding) {
  if (last == std::string_view::npos) return {};
  Hydration hydration = hydration_of(page);
  std::vector<Finding> findings = find_read_as(page, last, form, encoding, hydration);
  for (int again = 0; again < 2; ++again) {
    const std::vector<std::pair<std::size_t, std::size_t>> hidden = changed_bytes(findings);
    if (hidden.empty()) break;  // every word is read as it was
    const Hydration seen = hydration_of(page, hidden);
    if (seen == hydration) break;
    hydration = seen;
    findings = find_read_as(page, last, form, encoding, hydration);
  }
  return findings;
}

bool rewrite_changes(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) { return finding.changed; });
}

namespace {

// Where the rewrite goes: a stream, or a string.
struct StreamOut {
  FILE* out;

  void copy(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }
  void reference(char32_t c) { write_character_reference(c, out); }
  void filler(Random& random) { write_filler_comment(random, out); }
  void json_escapes(std::string_view span) { write_json_escapes(span, out); }
  void script_escapes(std::string_view span) { write_script_escapes(span, out); }
};

struct StringOut {
  std::string& out;

  void copy(std::string_view bytes) { out += bytes; }
  void reference(char32_t c) {
    char reference[max_reference_length];
    out.append(reference, format_character_reference(c, reference));
  }
  void filler(Random& random) { append_filler_comment(random, out); }
  void json_escapes(std::string_view span) { append_json_escapes(span, out); }
  void script_escapes(std::string_view span) { append_script_escapes(span, out); }
};

template <typename Out>
void write_rewritten(std::string_view page, const std::vector<Finding>& findings, Random& random, Out out,
                     ByteEncoding encoding) {
  std::size_t written = 0;
  auto copy = [&out](std::string_view bytes) { out.copy(bytes); };
  for (const Finding& finding : findings) {
    if (!finding.changed) continue;
    copy(page.substr(written, finding.begin - written));
    const std::string_view span = page.substr(finding.begin, finding.end - finding.begin);
    if (finding.place == Place::json_string) {
      out.json_escapes(span);
    } else if (finding.place == Place::script_string) {
      out.script_escapes(span);
    } else if (finding.place == Place::text) {
      // Comments are comments only here; one follows each "@", and each
      // "%40" that percent-decoding reads as one.
      PercentAtSign percent;
      for_each_replacement(
          span, false, encoding,
          [&out, &random, &percent](char32_t c) {
            out.reference(c);
            if (percent.next(c) || c == '@') out.filler(random);
          },
          [&copy, &percent](std::string_view bytes) {
            copy(bytes);
            percent = PercentAtSign();
          });
      if (finding.filler_at_end) out.filler(random);
    } else {
      for_each_replacement(
          span, is_in_attribute(finding.place), encoding, [&out](char32_t c) { out.reference(c); }, copy);
    }
    written = finding.end;
  }
  copy(page.substr(written));
}

}  // namespace

void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, Random& random, FILE* out,
                          ByteEncoding encoding) {
  write_rewritten(page, findings, random, StreamOut{out}, encoding);
}

void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, Random& random,
                          std::string& out, ByteEncoding encoding) {
  write_rewritten(page, findings, random, StringOut{out}, encoding);
}

std::size_t write_check_report(const char* name, std::string_view page, const std::vector<Finding>& findings,
                               FILE* out) {
  std::size_t count = 0;
  LineCounter lines(page);
  for (const Finding& finding : findings) {
    if (!exposed(finding)) continue;
    const LineColumn at = lines.at(finding.begin);
    std::fprintf(out, "%s:%lu:%lu: %s: %s\n", name, static_cast<unsigned long>(at.line),
                 static_cast<unsigned long>(at.column), finding.address.c_str(), place_words(finding).c_str());
    ++count;
  }
  return count;
}

LineColumn LineCounter::at(std::size_t offset) {
  for (; scanned_ < offset; ++scanned_) {
    const char c = page_[scanned_];
    if (c == '\n' || (c == '\r' && (scanned_ + 1 == page_.size() || page_[scanned_ + 1] != '\n'))) {
      ++line_;
      line_start_ = scanned_ + 1;
    }
  }
  return {line_, offset - line_start_ + 1};
}

namespace {

// A byte of an ASCII character other than NUL.
bool is_ascii_character(char c) {
  return c > 0 && static_cast<unsigned char>(c) < 0x80;
}

// Whether the page starts with one ASCII character, not NUL, in units of
// the size, in either byte order: "j\0" or "\0j" in UTF-16.
bool starts_with_wide_ascii(std::string_view page, std::size_t size) {
  if (page.size() < size) return false;
  const auto zeros = [page](std::size_t from, std::size_t to) {
    return std::all_of(page.begin() + from, page.begin() + to, [](char c) { return c == 0; });
  };
  return (is_ascii_character(page[0]) && zeros(1, size)) || (zeros(0, size - 1) && is_ascii_character(page[size - 1]));
}

}  // namespace

const char* wide_encoding(std::string_view page) {
  using namespace std::string_view_literals;
  // UTF-32's marks begin with UTF-16's: FF FE 00 00 is UTF-32 little-endian.
  // Without a mark, the first character tells: an ASCII page's first
  // character has a zero byte beside it in both, and none in any other
  // encoding a page is in.
  const std::string_view utf32[] = {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv};
  const std::string_view utf16[] = {"\xFF\xFE"sv, "\xFE\xFF"sv};
  for (std::string_view mark : utf32) {
    if (page.substr(0, 4) == mark) return "UTF-32";
  }
  if (starts_with_wide_ascii(page, 4)) return "UTF-32";
  for (std::string_view mark : utf16) {
    if (page.substr(0, 2) == mark) return "UTF-16";
  }
  if (starts_with_wide_ascii(page, 2)) return "UTF-16";
  return nullptr;
}
