#include "page.h"

#include <algorithm>
#include <string_view>

#include "addresses.h"
#include "ascii.h"
#include "filler.h"
#include "reference.h"
#include "references.h"
#include "readings.h"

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
  }
  return "text";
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

// What a span is replaced with, character by character: reference(c) for
// each ASCII character it decodes to, copy(bytes) for the source of each
// character beyond ASCII, which stays as it is.
template <typename Reference, typename Copy>
void for_each_replacement(std::string_view span, bool in_attribute, Reference&& reference, Copy&& copy) {
  const DecodedText decoded = decode_references(span, in_attribute);
  for (std::size_t k = 0; k < decoded.text.size();) {
    std::size_t next = k;
    bool ascii = true;
    // A reference that stands for two characters gives both the same bytes.
    for (; next < decoded.text.size() && decoded.begin[next] == decoded.begin[k]; ++next) {
      ascii = ascii && decoded.text[next] != '\x80';
    }
    if (ascii) {
      for (std::size_t i = k; i < next; ++i) reference(static_cast<unsigned char>(decoded.text[i]));
    } else {
      copy(span.substr(decoded.begin[k], decoded.end[k] - decoded.begin[k]));
    }
    k = next;
  }
}

// Whether replacing the span with references alone would change its bytes.
bool references_change(std::string_view span, bool in_attribute) {
  std::string replacement;
  for_each_replacement(
      span, in_attribute,
      [&replacement](unsigned char c) {
        char reference[max_reference_length];
        replacement.append(reference, format_character_reference(c, reference));
      },
      [&replacement](std::string_view bytes) { replacement.append(bytes); });
  return replacement != span;
}

void add_finding(std::string_view page, std::size_t begin, std::size_t end, std::string address, Place place,
                 bool found_in_source, std::vector<Finding>& findings) {
  const std::string_view span = page.substr(begin, end - begin);
  const bool plain = found_in_source || span == address;
  const bool changed = place == Place::text || references_change(span, is_in_attribute(place));
  findings.push_back({begin, end, std::move(address), place, plain, changed});
}

// A mailto: link is hidden whole after its "mailto:", query and all, so
// that no part of it stands in the source: one finding for that, named by
// its first address, and one for each further address, which the first one
// replaces, so that --check lists them all.  Returns false if the value is
// not a mailto: link.
bool find_in_mailto_link(std::string_view page, const Piece& piece, const DecodedText& decoded,
                         const std::vector<Match>& addresses, const Match* raw, const Match* raw_end,
                         std::vector<Finding>& findings) {
  const std::string_view text = decoded.text;
  std::size_t scheme = 0;
  while (scheme < text.size() && is_ascii_whitespace(text[scheme])) ++scheme;
  if (!starts_with_ignoring_case(text.substr(scheme), "mailto:")) return false;
  const std::size_t link = piece.begin + decoded.end[scheme + 6];
  auto found_in_source = [raw, raw_end](std::size_t begin, std::size_t end) {
    for (const Match* match = raw; match != raw_end; ++match) {
      if (match->begin < end && begin < match->end) return true;
    }
    return false;
  };
  if (addresses.empty() && raw != raw_end) {
    add_finding(page, link, piece.end, std::string(page.substr(raw->begin, raw->end - raw->begin)),
                Place::mailto_link, true, findings);
  }
  for (const Match& match : addresses) {
    const std::size_t begin = piece.begin + decoded.begin[match.begin];
    const std::size_t end = piece.begin + decoded.end[match.end - 1];
    std::string address = decoded.text.substr(match.begin, match.end - match.begin);
    const bool plain = found_in_source(begin, end) || page.substr(begin, end - begin) == address;
    if (&match == &addresses.front()) {
      add_finding(page, link, piece.end, std::move(address), Place::mailto_link, plain, findings);
    } else {
      findings.push_back({begin, end, std::move(address), Place::mailto_link, plain, false});
    }
  }
  return true;
}

// The addresses in a piece whose text is hidden: those found with the
// references decoded, and any that a regular expression over the source
// finds besides.  None overlaps another.
void find_in_hideable_piece(std::string_view page, const Piece& piece, const Match* raw, const Match* raw_end,
                            std::vector<Finding>& findings) {
  const std::string_view source = page.substr(piece.begin, piece.end - piece.begin);
  if (raw == raw_end && last_at_sign_candidate(source) == std::string_view::npos) return;
  const bool in_attribute = piece.place == Place::attribute;
  const DecodedText decoded = decode_references(source, in_attribute);
  const std::vector<Match> addresses = find_addresses(decoded.text);
  if (in_attribute && find_in_mailto_link(page, piece, decoded, addresses, raw, raw_end, findings)) return;
  const std::size_t first = findings.size();

  // The decoded character at or after a source offset in the piece.
  const auto index = [&decoded](std::size_t offset) {
    return static_cast<std::size_t>(std::lower_bound(decoded.begin.begin(), decoded.begin.end(), offset) -
                                    decoded.begin.begin());
  };
  // Adds the decoded characters begin to end unless they overlap a finding;
  // says whether it did.
  const auto add = [&](std::size_t begin, std::size_t end, std::string address, bool found_in_source) {
    const std::size_t source_begin = piece.begin + decoded.begin[begin];
    const std::size_t source_end = piece.begin + decoded.end[end - 1];
    for (std::size_t i = first; i < findings.size(); ++i) {
      if (source_begin < findings[i].end && findings[i].begin < source_end) {
        findings[i].plain = findings[i].plain || found_in_source;
        return false;
      }
    }
    add_finding(page, source_begin, source_end, std::move(address), piece.place, found_in_source, findings);
    return true;
  };
  // A regular expression may start or end inside a reference ("&#64x@y.org"
  // holds "64x@y.org"): what is replaced is every character it touches.
  const auto add_raw = [&](const Match& match) {
    const std::size_t begin = match.begin - piece.begin;
    const std::size_t end = match.end - piece.begin;
    const std::size_t first_touched = static_cast<std::size_t>(
        std::upper_bound(decoded.end.begin(), decoded.end.end(), begin) - decoded.end.begin());
    return add(first_touched, index(end), std::string(page.substr(match.begin, match.end - match.begin)), true);
  };

  for (const Match& address : addresses) {
    add(address.begin, address.end, decoded.text.substr(address.begin, address.end - address.begin), false);
  }
  for (; raw != raw_end; ++raw) {
    if (raw->end <= piece.end) add_raw(*raw);
  }
  const auto by_begin = [](const Finding& a, const Finding& b) { return a.begin < b.begin; };
  std::sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(), by_begin);
  if (findings.size() == first) return;

  // A second run reads what the rewrite leaves between the addresses apart
  // from them: its regular expression the source up to the "&" and after
  // the ";" or "-->" of a replacement, and in text its decoder one text node
  // from the filler comment after an address's "@" to the next address's
  // "@": "b.co, or x@" of "a@b.co, or x@y.org".  An address that was none
  // for what stood around it can be one then; so each gap is read that way
  // now, until none holds another.
  const bool text = piece.place == Place::text;
  for (bool added = true; added;) {
    added = false;
    const std::size_t count = findings.size();
    for (std::size_t i = first; i <= count; ++i) {
      const std::size_t from = i == first ? piece.begin : findings[i - 1].end;
      const std::size_t to = i < count ? findings[i].begin : piece.end;
      for (const Match& match : find_addresses(page.substr(from, to - from))) {
        added = add_raw({from + match.begin, from + match.end}) || added;
      }
      if (!text) continue;
      const std::size_t gap_begin = index(from - piece.begin);
      const std::size_t gap_end = index(to - piece.begin);
      std::size_t node_begin = gap_begin;
      std::size_t node_end = decoded.text.size();
      if (i > first && !findings[i - 1].filler_at_end) {
        node_begin = decoded.text.rfind('@', index(findings[i - 1].end - piece.begin) - 1) + 1;
      }
      if (i < count) node_end = decoded.text.find('@', index(findings[i].begin - piece.begin)) + 1;
      const std::string_view node = std::string_view(decoded.text).substr(node_begin, node_end - node_begin);
      // An address there holds an "@" of the gap: the node has none before
      // the gap, and the only one after it ends the node.
      for (const Match& match : find_addresses(node)) {
        const std::size_t begin = node_begin + match.begin;
        const std::size_t end = std::min(node_begin + match.end, gap_end);
        if (begin < gap_begin) {
          findings[i - 1].filler_at_end = true;
          added = true;
          break;
        }
        if (begin < end) added = add(begin, end, decoded.text.substr(begin, end - begin), false) || added;
      }
    }
    std::sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(), by_begin);
  }
}

}  // namespace

std::vector<Finding> find_page_addresses(std::string_view page, TextForm form, Scan scan) {
  std::vector<Finding> findings;
  // Every finding holds an "@" or a reference to one, and begins in the
  // piece that holds it or before: a page with none is not read at all, and
  // the reading stops after the piece that holds the last.  The pieces up
  // to there are those of the whole page, read alike.
  const std::size_t last = scan == Scan::whole_page ? page.size() : last_at_sign_candidate(page);
  if (last == std::string_view::npos) return findings;
  const std::vector<Match> raw = find_addresses(page);
  std::size_t next_raw = 0;
  Readings readings(page);
  Piece piece;
  while (readings.next(piece) && piece.begin <= last) {
    const std::size_t first_raw = next_raw;
    while (next_raw < raw.size() && raw[next_raw].begin < piece.end) ++next_raw;
    if (piece.email_off) continue;
    if (form == TextForm::references_only && piece.place == Place::text) piece.place = Place::foreign_text;
    // Where the readings differ, the bytes stay as they are, and --check
    // names the default reading's place.
    if (is_hideable(piece.place) && !piece.readings_differ) {
      find_in_hideable_piece(page, piece, raw.data() + first_raw, raw.data() + next_raw, findings);
      continue;
    }
    for (std::size_t i = first_raw; i < next_raw; ++i) {
      const std::string_view address = page.substr(raw[i].begin, raw[i].end - raw[i].begin);
      findings.push_back({raw[i].begin, raw[i].end, std::string(address), piece.place, true, false});
    }
  }
  return findings;
}

bool rewrite_changes(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) { return finding.changed; });
}

void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, FILE* out) {
  std::size_t written = 0;
  auto copy = [out](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); };
  for (const Finding& finding : findings) {
    if (!finding.changed) continue;
    copy(page.substr(written, finding.begin - written));
    const std::string_view span = page.substr(finding.begin, finding.end - finding.begin);
    if (finding.place == Place::text) {
      // Comments are comments only here.
      for_each_replacement(
          span, false,
          [out](unsigned char c) {
            write_character_reference(c, out);
            if (c == '@') write_filler_comment(out);
          },
          copy);
      if (finding.filler_at_end) write_filler_comment(out);
    } else {
      for_each_replacement(
          span, is_in_attribute(finding.place), [out](unsigned char c) { write_character_reference(c, out); },
          copy);
    }
    written = finding.end;
  }
  copy(page.substr(written));
}

std::size_t write_check_report(const char* name, std::string_view page, const std::vector<Finding>& findings,
                               FILE* out) {
  std::size_t count = 0;
  std::size_t line = 1;
  std::size_t line_start = 0;
  std::size_t scanned = 0;
  for (const Finding& finding : findings) {
    if (!exposed(finding)) continue;
    for (; scanned < finding.begin; ++scanned) {
      const char c = page[scanned];
      if (c == '\n' || (c == '\r' && (scanned + 1 == page.size() || page[scanned + 1] != '\n'))) {
        ++line;
        line_start = scanned + 1;
      }
    }
    std::fprintf(out, "%s:%lu:%lu: %s: %s\n", name, static_cast<unsigned long>(line),
                 static_cast<unsigned long>(finding.begin - line_start + 1), finding.address.c_str(),
                 place_name(finding.place));
    ++count;
  }
  return count;
}

const char* wide_encoding(std::string_view page) {
  using namespace std::string_view_literals;
  // UTF-32's marks begin with UTF-16's: FF FE 00 00 is UTF-32 little-endian.
  const std::string_view utf32[] = {"\xFF\xFE\0\0"sv, "\0\0\xFE\xFF"sv, "<\0\0\0"sv, "\0\0\0<"sv};
  const std::string_view utf16[] = {"\xFF\xFE"sv, "\xFE\xFF"sv, "<\0"sv, "\0<"sv};
  for (std::string_view mark : utf32) {
    if (page.substr(0, 4) == mark) return "UTF-32";
  }
  for (std::string_view mark : utf16) {
    if (page.substr(0, 2) == mark) return "UTF-16";
  }
  return nullptr;
}
