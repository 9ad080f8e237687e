// A file's name as veilmark-page's messages and reports show it.
#ifndef VEILMARK_SHOWN_NAME_H_
#define VEILMARK_SHOWN_NAME_H_

#include <string>
#include <string_view>

// The name as it is, unless it holds a control character: a newline in a
// name could forge a line of the report ("x.html\nsite/a.html:9:9:
// forged@example.org: text"), an escape sequence would reach the terminal.
// Such a name is shown in double quotes, as git shows a path: "\n", "\t",
// "\r", "\"" and "\\" by their escapes and the other controls as "\ooo"
// in octal ("x\033[2J.html" is "x\033[2J.html" in quotes).
std::string shown_name(std::string_view name);

#endif  // VEILMARK_SHOWN_NAME_H_
