// A script's string literals and untagged templates, whose addresses are
// hidden as "\u" escapes: "jo@x.org" becomes "\u006a\u006f\u0040...", which
// the engine reads as the same value.  A JavaScript file, or the text of a
// page's script element.
#ifndef VEILMARK_SCRIPT_FILE_H_
#define VEILMARK_SCRIPT_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"
#include "ranges.h"
#include "script/lexer.h"

struct ScriptAddresses {
  bool certain;  // the script was read with certainty
  // Where it was not: what stopped the reading and its byte offset.
  std::string not_read;
  std::size_t not_read_at = 0;
};

// Adds to findings, in order, the addresses of the script that the page's
// (or file's) bytes [script) hold, read with the goal: those in string
// literals and untagged templates as script_string, changed unless already
// written as escapes; those in tagged templates as script, never changed.
// Adds nothing to a script not read with certainty.
ScriptAddresses find_script_addresses(std::string_view page, PageRange script, SourceGoal goal,
                                      std::vector<Finding>& findings);

// A JavaScript file, classic or module (its name does not settle which:
// a ".js" file may be either), read both ways; read with certainty only
// where both readings are certain and agree.  Otherwise its addresses are
// a text file's, and where it has any, not_read says why: "not read with
// certainty: a \"/\" that may divide or begin a regular expression at line
// 3, column 7".  A file without an "@" is not read.
struct ScriptFile {
  std::vector<Finding> findings;
  std::string not_read;
};
ScriptFile find_script_file_addresses(std::string_view file);

// Writes the span of a script's literal with each character as a "\uXXXX"
// escape (two for a character beyond the BMP), a byte that is no UTF-8 as
// it is, and line continuations left out; changes says whether that
// changes its bytes.
void write_script_escapes(std::string_view span, FILE* out);
void append_script_escapes(std::string_view span, std::string& text);
bool script_escapes_change(std::string_view span);

#endif  // VEILMARK_SCRIPT_FILE_H_
