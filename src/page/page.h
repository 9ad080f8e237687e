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

// The word that --check prints for a place: "text", "attribute",
// "mailto link", "CDATA section", or the element's name.
const char* place_name(Place place);

struct Finding {
  std::size_t begin, end;  // the address's bytes in the page
  std::string address;     // as a harvester reads it, references decoded
  Place place;
  bool plain;              // the bytes are the address itself, as a regular
                           // expression over the source finds it
  bool changed;            // the rewrite replaces those bytes with others
  // In text: nothing but white space follows it up to the next markup.  Its
  // last character then gets no filler comment, since white space alone
  // between a comment and a tag would stay in a table whose foster parent
  // took it before.
  bool whitespace_follows = false;
};

// Every address in the page, in order.  Nothing between the markers
// <!--email_off--> and <!--/email_off--> is found.
std::vector<Finding> find_page_addresses(std::string_view page);

// What --check reports: an address in plain form, or one that the rewrite
// would change.
inline bool exposed(const Finding& finding) {
  return finding.plain || finding.changed;
}

// Whether the rewrite changes anything at all.
bool rewrite_changes(const std::vector<Finding>& findings);

// Writes the page with every changed finding replaced, drawing the filler
// comments from the generator (seed it first).  Ordinary text gets a
// character reference and a filler comment per byte (see whitespace_follows),
// every other place that is changed gets character references only.  Write errors are left on the
// stream for the caller to see.
void write_rewritten_page(std::string_view page, const std::vector<Finding>& findings, FILE* out);

// Writes "NAME:LINE:COLUMN: ADDRESS: PLACE\n" for each exposed finding, lines
// and columns counted from 1 (the column in bytes; LF, CRLF and a lone CR
// each end a line).  Returns how many it wrote.
std::size_t write_check_report(const char* name, std::string_view page, const std::vector<Finding>& findings,
                               FILE* out);

// A page in UTF-16 (by its byte order mark, or an ASCII "<" paired with a
// zero byte at its start), which veilmark-page refuses to touch.
bool is_utf16(std::string_view page);

#endif  // VEILMARK_PAGE_H_
