// The addresses in one value of a file that its syntax decodes: a JSON or
// script string, an XML text or attribute value.
#ifndef VEILMARK_VALUES_H_
#define VEILMARK_VALUES_H_

#include <string_view>
#include <vector>

#include "core/decoded_text.h"
#include "page.h"
#include "ranges.h"

// Adds to findings, in order, the addresses in the value that the file's
// bytes [bytes) decode to: those of the decoded text, mapped back to the
// bytes they came from, and those that a regular expression over the
// bytes finds besides, which can start inside an escape: in the JSON
// string "\u0061x@y.org" the expression reads "u0061x@y.org", and the
// finding covers the whole "\u0061" as well.  A finding's bytes are whole
// escapes, so that the rewrite can write its characters again; changes says
// whether it would change them.
void find_value_addresses(std::string_view file, PageRange bytes, DecodedText decoded, Place place,
                          bool (*changes)(std::string_view span), std::vector<Finding>& findings);

#endif  // VEILMARK_VALUES_H_
