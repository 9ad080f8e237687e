// A text file that no rewrite can change (Markdown, a page's source copied
// by a builder, a CSV table): its addresses, as a regular expression over
// its bytes finds them, for --check to report.
#ifndef VEILMARK_TEXT_FILE_H_
#define VEILMARK_TEXT_FILE_H_

#include <string_view>
#include <vector>

#include "page.h"

std::vector<Finding> find_text_file_addresses(std::string_view file);

#endif  // VEILMARK_TEXT_FILE_H_
