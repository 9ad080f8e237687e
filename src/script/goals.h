// Which goal symbol of the lexical grammar the next input element is read
// with, told from the significant tokens before it, without a parse.  A
// "/" is a DivPunctuator (InputElementDiv, InputElementTemplateTail) after
// an expression and begins a RegularExpressionLiteral (InputElementRegExp)
// where an expression or a statement begins; a "}" is a
// TemplateSubstitutionTail where it closes a template's "${".  The rule is
// exact for what it tells; where the tokens before do not settle it (a "}"
// that closes an arrow function's body, "await" in a classic script) it
// says so, and the caller refuses the script.
#ifndef VEILMARK_SCRIPT_GOALS_H_
#define VEILMARK_SCRIPT_GOALS_H_

#include <cstdint>
#include <string_view>
#include <vector>

// What a "/" at the next token begins.
enum class Slash : std::uint8_t { regular_expression, division, unknown };

// Whether a template at the next token has a tag (and so its tag, not the
// engine, reads its raw text).
enum class Tagging : std::uint8_t { untagged, tagged, unknown };

class Goals {
 public:
  // module: the Module goal, whose code is strict ("yield" and "await" are
  // reserved); otherwise a Script.
  explicit Goals(bool module);

  Slash slash() const;
  Tagging template_tagging() const;
  // Whether a "}" at the next token is a TemplateSubstitutionTail.
  bool closes_substitution() const { return stack_.back().inside == Inside::substitution; }
  // Whether every bracket opened has been closed.
  bool balanced() const { return stack_.size() == 1; }

  // The significant tokens as they are read; newline: a line terminator
  // (or a comment holding one) stands between the token and the one
  // before.  Each returns false where the tokens cannot be a script's (a
  // ")" that closes no "(").
  void identifier_name(std::string_view name, bool escaped, bool newline);
  void private_name();
  bool punctuator(std::string_view punctuator, bool newline);
  // A NumericLiteral, StringLiteral, RegularExpressionLiteral, or a whole
  // template without substitutions.
  void literal();
  // A TemplateHead or TemplateMiddle: its "${" opens a substitution.
  void substitution_opened();
  // The "}" of a TemplateMiddle or TemplateTail: the substitution closes;
  // a TemplateTail ends the template, a TemplateMiddle opens the next.
  void substitution_closed(bool template_ends);

 private:
  // Where the tokens have got to: what may come next.
  enum class After : std::uint8_t {
    statement_start,  // a statement may begin here
    operand,          // an expression's operand is expected
    expression_end,   // an expression may have ended here
    head_end,         // the ")" of a function's parameters, a catch's or a
                      // switch's head: a "{" follows
    key,              // a property or class member's name is expected
    after_key,        // a name was read where a key is expected: "(" is a
                      // method's, ":" a property's value
    property_name,    // after "." or "?.": an IdentifierName, whatever it
                      // spells
    unknown,
  };
  // What the brackets hold.
  enum class Inside : std::uint8_t {
    statements,  // a block, a function body, a switch's, the script
    object,      // an object literal or pattern
    class_body,
    parentheses,
    brackets,
    substitution,
    unknown,
  };
  // What a parenthesis opens, and so what its ")" leaves.
  enum class Paren : std::uint8_t { none, statement_head, block_head, for_head, parameters, method, expression };
  struct Opener {
    Inside inside;
    char closer;         // "}", ")" or "]"
    After after_close;   // what its closing bracket leaves
    Paren paren = Paren::none;
    After brace_after_close = After::unknown;  // of a ")": what the "}"
                                               // of a "{" after it leaves
    bool computed_key = false;
    int conditionals = 0;  // "?" read inside it whose ":" is still to come
  };
  // The states of the tokens that a declaration or a head is made of.
  enum class Head : std::uint8_t { none, statement, block, for_loop };
  enum class Pending : std::uint8_t { none, keyword, star, name, heritage };

  void set(After after) { after_ = after; brace_ = brace_for(after); }
  Opener brace_for(After after) const;
  After context(bool newline, bool starts_statement) const;
  After declaration_position(After before) const;
  bool name_token(std::string_view name, bool escaped, bool newline, Head head, Pending function);
  void keyword(std::string_view name, After before, Head head);
  bool declaration_or_head(std::string_view name, After before, Head head);
  void other_token();
  bool bracket(char c, After before, Head head, Pending function);
  void operator_punctuator(std::string_view p, After before, Pending function);
  void open_brace(After before);
  bool close_bracket(char bracket);
  void open_parenthesis(Head head, Pending function);
  void colon();
  bool in_for_head() const;

  bool module_;
  std::vector<Opener> stack_;
  After after_ = After::statement_start;
  Opener brace_;                       // what a "{" here opens
  After before_last_ = After::unknown;  // the state before the last token
  std::string_view last_word_;     // the last token if it was a name
  std::string_view last_keyword_;  // the same if it was read as a keyword
  // A function's "function", "*" and name, read up to its "(".
  Pending function_ = Pending::none;
  After function_end_ = After::unknown;  // what its body's "}" leaves
  // A class's "class", name and heritage, read up to its body's "{" at
  // class_depth_.
  Pending class_ = Pending::none;
  After class_end_ = After::unknown;
  std::size_t class_depth_ = 0;
  // "if", "while", "for", "with", "switch", "catch" before their "(".
  Head head_ = Head::none;
};

#endif  // VEILMARK_SCRIPT_GOALS_H_
