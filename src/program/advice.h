// Why --check reports an address, and what the site's owner can do about
// it: the same words in the advice after the text report and in each
// finding of the JSON and GitHub reports.
#ifndef VEILMARK_PAGE_ADVICE_H_
#define VEILMARK_PAGE_ADVICE_H_

#include <functional>
#include <string>

#include "find/rewrite.h"

// Why an address that --check reports is there, each with its own remedy.
enum class Cause {
  hidden,      // -i hides it
  comment,     // a page's comment
  code,        // a page's script or style, outside a script's strings
  raw_text,    // raw text or CDATA, where the parser decodes no reference
  markup,      // a doctype or a tag: markup that is broken, most often
  other_file,  // a place of a feed, JSON file or script that no rewrite changes
  text_file,   // a text file, whose addresses no rewrite can hide
  not_read,    // a file that the syntax of its kind could not read
};

// Calls each(finding, cause) for each finding that --check reports, in
// order.  A mailto: link's further addresses lie inside its first one's
// bytes and are hidden with it; nothing in a file not read by its syntax is.
void for_each_reported(const PageRewrite& rewrite, const std::function<void(const Finding&, Cause)>& each);

// What to do about an address of the cause, after "no rewrite can hide an
// address in PLACE: "; empty for hidden and not_read, which say it whole.
const char* remedy(Cause cause);

// The reason a report gives for one finding: "veilmark-page -i hides it",
// or where it stands, what to do and, as for any address that stays, how
// to publish it on purpose ("...; to publish it on purpose, pass
// --allow=jo@example.org").
std::string finding_reason(const PageRewrite& rewrite, const Finding& finding, Cause cause);

#endif  // VEILMARK_PAGE_ADVICE_H_
