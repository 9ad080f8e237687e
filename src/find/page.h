// One page as veilmark-page sees it: every e-mail address in it, where it
// stands, and the page written again with the hideable ones hidden.
#ifndef VEILMARK_PAGE_H_
#define VEILMARK_PAGE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "place.h"
#include "core/random.h"
#include "html/references.h"

// The word that --check prints for a place: "text", "attribute",
// "mailto link", "CDATA section", or the element's name.
const char* place_name(Place place);

struct Finding;

// How --check names a finding's place: place_name's word, or where the
// readings of the page put it in places of their own, both ("noscript, or
// text with scripting off").
std::string place_words(const Finding& finding);

struct Finding {
  std::size_t begin, end;  // the address's bytes in the page
  std::string address;     // as a harvester reads it, references decoded
  Place place;
  bool plain;              // the bytes are the address itself, as a regular
                           // expression over the source finds it, or its
                           // percent-encoding ("jo%40example.org")
  bool changed;            // the rewrite replaces those bytes with others
  // In text: a filler comment follows its last character as well as its
  // "@", because a second run would read its domain and what follows as
  // another address.  In "jane.doe@example.orgjane@example.org" the first
  // address is "jane.doe@example.orgjane", and "@example.org" is none; but
  // between the comment after the first "@" and the next markup stands
  // "example.orgjane@example.org".
  bool filler_at_end = false;
  // Where another reading of the page puts it elsewhere (readings.h).
  PlacesApart apart{};
};

// How the rewrite hides an address in ordinary text.
enum class TextForm {
  // A character reference for each character and one filler comment right
  // after the "@": a harvester that decodes the references finds no
  // address, and the text around the comment keeps its kerning, its line
  // breaks and, since it has characters on both sides of the comment that
  // are not white space, its place in a table's foster parent.
  filler_after_at_sign,
  // References alone, which leave the text one text node, as a framework
  // that hydrates the page compares it.
  references_only,
};

// Every address in the page, in order, each to be hidden in the form given
// for text.  Nothing between the markers <!--email_off--> and
// <!--/email_off--> is found.  The page is read in encoding (references.h),
// UTF-8 unless it says so, and only as far as the piece that holds its last
// "@" or reference to one, or "\u0040" (at_signs.h): none is read when it
// has none.  A script of a JSON type whose text is JSON has the addresses
// of its strings (json_file.h), and any other those of a regular
// expression over its bytes.
std::vector<Finding> find_page_addresses(std::string_view page, TextForm form = TextForm::filler_after_at_sign,
                                         ByteEncoding encoding = ByteEncoding::utf8);

// The same, reading the pieces up to the one that holds the page's byte
// last, or none for npos.  Every finding begins in the piece of an "@" or
// before it, so any last from the last candidate on finds the same.
std::vector<Finding> find_page_addresses_up_to(std::string_view page, std::size_t last, TextForm form,
                                               ByteEncoding encoding);

// What --check reports: an address in plain form, or one that the rewrite
// would change.
inline bool exposed(const Finding& finding) {
  return finding.plain || finding.changed;
}

// Whether the rewrite changes anything at all.
bool rewrite_changes(const std::vector<Finding>& findings);

// Writes the page with every changed finding replaced, drawing the filler
// comments from random.  Ordinary text gets a
// character reference per character and a filler comment after its "@"
// (after each, in the rare span that holds two: "&#64x@y.org"); every other
// place that is changed gets character references only.  The page is read
// in encoding, as find_page_addresses read it.  Write errors are left on
// the stream for the caller to see.
void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, Random& random, FILE* out,
                          ByteEncoding encoding = ByteEncoding::utf8);
// The same, appended to a string: the HTML inside a feed's XML, which is
// escaped again before it is written.
void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, Random& random,
                          std::string& out, ByteEncoding encoding = ByteEncoding::utf8);

// A byte's line and column, counted from 1 (the column in bytes; LF, CRLF
// and a lone CR each end a line), for offsets that do not go back: each
// call reads on from the last.
struct LineColumn {
  std::size_t line, column;
};

class LineCounter {
 public:
  explicit LineCounter(std::string_view page) : page_(page) {}
  LineColumn at(std::size_t offset);

 private:
  std::string_view page_;
  std::size_t line_ = 1, line_start_ = 0, scanned_ = 0;
};

// Writes "NAME:LINE:COLUMN: ADDRESS: PLACE\n" for each exposed finding, as
// LineCounter counts.  Returns how many it wrote.
std::size_t write_check_report(const char* name, std::string_view page, const std::vector<Finding>& findings,
                               FILE* out);

// "UTF-16" or "UTF-32" for a page in either (by its byte order mark, or an
// ASCII "<" paired with zero bytes at its start), which veilmark-page
// refuses to touch; null for any other page.
const char* wide_encoding(std::string_view page);

#endif  // VEILMARK_PAGE_H_
