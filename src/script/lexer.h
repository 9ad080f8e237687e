// A whole script read by the ECMAScript lexical grammar, for the text of
// its string literals and templates.  Each input element is read with the
// goal symbol that the tokens before it call for (goals.h); a script whose
// goals they do not settle, or that is no script at all, is not read with
// certainty, and nothing in it is to be changed.
#ifndef VEILMARK_SCRIPT_LEXER_H_
#define VEILMARK_SCRIPT_LEXER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "escapes.h"

// The goal symbol of the whole source text.
enum class SourceGoal {
  script,  // a classic script: sloppy unless it says otherwise, and with
           // the HTML-like comments of web browsers
  module,  // strict, without HTML-like comments
};

// The text of a StringLiteral between its quotes, or a template's
// characters between "`", "${" and "}".
struct LiteralText {
  std::size_t begin, end;
  LiteralKind kind;
  // A tagged template's (or one whose tag the tokens do not settle): its
  // tag reads the raw text, and so it must stay as it is.
  bool tagged = false;
};

struct ScriptReading {
  std::vector<LiteralText> literals;  // in order
  // Empty when the script was read with certainty; otherwise what stopped
  // the reading ("a \"/\" that may divide or begin a regular expression")
  // and where, the source's byte offset.
  std::string not_read;
  std::size_t not_read_at = 0;

  bool certain() const { return not_read.empty(); }
};

ScriptReading read_script(std::string_view source, SourceGoal goal);

#endif  // VEILMARK_SCRIPT_LEXER_H_
