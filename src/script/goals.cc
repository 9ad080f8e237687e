#include "goals.h"

namespace {

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

Goals::Goals(bool module) : module_(module) {
  stack_.push_back({Inside::statements, '\0', After::unknown});
  set(After::statement_start);
}

Slash Goals::slash() const {
  switch (after_) {
    case After::statement_start:
    case After::operand: return Slash::regular_expression;
    case After::expression_end: return Slash::division;
    default: return Slash::unknown;
  }
}

Tagging Goals::template_tagging() const {
  switch (after_) {
    case After::statement_start:
    case After::operand: return Tagging::untagged;
    case After::expression_end: return Tagging::tagged;
    default: return Tagging::unknown;
  }
}

// A "{" where a statement begins opens a block, whose "}" ends a
// statement; where an operand is expected, an object literal, whose "}"
// ends an expression: "{} / 1" at a statement's start is a block and a
// regular expression, "x = {} / 1" a division.
Goals::Opener Goals::brace_for(After after) const {
  if (after == After::statement_start) return {Inside::statements, '}', After::statement_start};
  if (after == After::operand) return {Inside::object, '}', After::expression_end};
  return {Inside::unknown, '}', After::unknown};
}

// Where a token that may begin a statement stands: a line terminator
// before it, after an expression it cannot continue, ends the statement
// (automatic semicolon insertion: "a \n {" holds a block), and so it does
// after "return" (and the other restricted productions' keywords) always:
// "return \n {}" returns nothing and holds a block.
Goals::After Goals::context(bool newline, bool starts_statement) const {
  if (!newline) return after_;
  if (after_ == After::expression_end && starts_statement) return After::statement_start;
  if (after_ == After::operand && (last_keyword_ == "return" || (module_ && last_keyword_ == "yield"))) {
    return After::statement_start;
  }
  return after_;
}

// What the "}" of a function's or class's body leaves, from where its
// keyword stands: a declaration's ends a statement, an expression's an
// expression.  "export default function () {}" is a declaration, and so is
// "async function" where "async" starts a statement.
Goals::After Goals::declaration_position(After before) const {
  if (last_keyword_ == "default") return After::statement_start;
  if (last_keyword_ == "async" && before == After::expression_end) before = before_last_;
  if (before == After::statement_start) return After::statement_start;
  if (before == After::operand) return After::expression_end;
  return After::unknown;
}

bool Goals::in_for_head() const {
  return stack_.back().inside == Inside::parentheses && stack_.back().paren == Paren::for_head;
}

void Goals::identifier_name(std::string_view name, bool escaped, bool newline) {
  const Head head = head_;
  head_ = Head::none;
  const Pending function = function_;
  function_ = Pending::none;
  const After was = after_;
  const bool as_keyword = name_token(name, escaped, newline, head, function);
  before_last_ = was;
  last_word_ = name;
  last_keyword_ = as_keyword ? name : std::string_view();
}

// A name read where it stands; says whether it was read as a keyword.
bool Goals::name_token(std::string_view name, bool escaped, bool newline, Head head, Pending function) {
  if (after_ == After::property_name) {
    set(After::expression_end);
    return false;
  }
  if (function == Pending::keyword || function == Pending::star) {
    function_ = Pending::name;
    set(After::unknown);
    return false;
  }
  if (class_ == Pending::keyword && name != "extends") {
    class_ = Pending::name;
    set(After::unknown);
    return false;
  }
  // In a class body a line terminator ends a field before the next
  // member's name: "x = a \n y() {}".
  const bool member_after_field = stack_.back().inside == Inside::class_body &&
                                  after_ == After::expression_end && newline && name != "in" &&
                                  name != "instanceof";
  if (after_ == After::key || after_ == After::after_key || member_after_field) {
    set(After::after_key);
    return false;
  }
  if (escaped) {
    set(After::expression_end);
    return false;
  }
  keyword(name, context(newline, name != "in" && name != "instanceof" && name != "of"), head);
  return true;
}

// A name where a keyword can stand, read as the keyword it spells.
void Goals::keyword(std::string_view name, After before, Head head) {
  if (declaration_or_head(name, before, head)) return;
  // Outside a module "yield" and "await" are names outside generators and
  // async functions, which these tokens do not tell apart.
  if (name == "yield" || name == "await") return set(module_ ? After::operand : After::unknown);
  if (is_one_of(name, {"return", "throw", "typeof", "void", "delete", "new", "in", "instanceof", "case", "extends",
                       "default", "var", "const"})) {
    return set(After::operand);
  }
  if (is_one_of(name, {"do", "else", "try", "finally", "break", "continue", "debugger", "export"})) {
    return set(After::statement_start);
  }
  if (name == "import") {
    // import { a } from "b": the braces a statement's.
    after_ = After::unknown;
    brace_ = {Inside::object, '}', After::statement_start};
    return;
  }
  // "of" in a for head may be the keyword or a name: for (a of of / 2 /g).
  if (name == "of" && in_for_head()) return set(After::unknown);
  set(After::expression_end);
}

// The keywords that begin a declaration or a statement's head, whose
// tokens up to its "(" or "{" the goals follow; says whether it was one.
bool Goals::declaration_or_head(std::string_view name, After before, Head head) {
  if (name == "function") {
    function_ = Pending::keyword;
    function_end_ = declaration_position(before);
    set(After::unknown);
    return true;
  }
  if (name == "class") {
    class_ = Pending::keyword;
    class_end_ = declaration_position(before);
    class_depth_ = stack_.size();
    set(After::unknown);
    return true;
  }
  if (name == "extends" && (class_ == Pending::keyword || class_ == Pending::name)) {
    class_ = Pending::heritage;
    set(After::operand);
    return true;
  }
  if (is_one_of(name, {"if", "while", "with"})) {
    head_ = Head::statement;
    set(After::unknown);
    return true;
  }
  if (name == "for") {
    head_ = Head::for_loop;
    set(After::unknown);
    return true;
  }
  if (name == "switch" || name == "catch") {
    head_ = Head::block;
    set(After::unknown);
    // try {} catch {}: a catch without a binding has its block at once.
    if (name == "catch") brace_ = {Inside::statements, '}', After::statement_start};
    return true;
  }
  if (name == "await" && head == Head::for_loop) {
    head_ = Head::for_loop;  // for await (
    set(After::unknown);
    return true;
  }
  return false;
}

// Any token but a name or a punctuator: what it leaves of the pending
// heads and declarations.
void Goals::other_token() {
  head_ = Head::none;
  function_ = Pending::none;
  if (class_ == Pending::keyword || class_ == Pending::name) class_ = Pending::none;
  before_last_ = after_;
  last_word_ = last_keyword_ = {};
}

void Goals::private_name() {
  other_token();
  set(after_ == After::key || after_ == After::after_key ? After::after_key : After::expression_end);
}

void Goals::literal() {
  private_name();
}

void Goals::substitution_opened() {
  other_token();
  stack_.push_back({Inside::substitution, '}', After::unknown});
  set(After::operand);
}

void Goals::substitution_closed(bool template_ends) {
  other_token();
  stack_.pop_back();
  if (class_ != Pending::none && stack_.size() < class_depth_) class_ = Pending::none;
  if (!template_ends) {
    stack_.push_back({Inside::substitution, '}', After::unknown});
    return set(After::operand);
  }
  set(After::expression_end);
}

void Goals::open_brace(After before) {
  if ((class_ == Pending::keyword || class_ == Pending::name ||
       (class_ == Pending::heritage && after_ == After::expression_end)) &&
      stack_.size() == class_depth_) {
    stack_.push_back({Inside::class_body, '}', class_end_});
    class_ = Pending::none;
    return set(After::key);
  }
  if (after_ == After::after_key && last_word_ == "static" && stack_.back().inside == Inside::class_body) {
    stack_.push_back({Inside::statements, '}', After::key});  // a static block
    return set(After::statement_start);
  }
  const Opener opener = before == after_ ? brace_ : brace_for(before);
  stack_.push_back(opener);
  set(opener.inside == Inside::statements ? After::statement_start
      : opener.inside == Inside::object   ? After::key
                                          : After::unknown);
}

bool Goals::close_bracket(char bracket) {
  if (stack_.size() == 1 || stack_.back().closer != bracket || stack_.back().inside == Inside::substitution) {
    return false;
  }
  const Opener top = stack_.back();
  stack_.pop_back();
  if (class_ != Pending::none && stack_.size() < class_depth_) class_ = Pending::none;
  if (bracket == ']') {
    set(top.computed_key ? After::after_key : After::expression_end);
    return true;
  }
  if (bracket == '}') {
    set(top.after_close);
    return true;
  }
  switch (top.paren) {
    case Paren::statement_head:
    case Paren::for_head: set(After::statement_start); break;
    case Paren::block_head:
      after_ = After::head_end;
      brace_ = {Inside::statements, '}', After::statement_start};
      break;
    case Paren::parameters:
      after_ = After::head_end;
      brace_ = {Inside::statements, '}', top.brace_after_close};
      break;
    case Paren::method:
      after_ = After::head_end;
      brace_ = {Inside::statements, '}', After::key};
      break;
    default: set(After::expression_end); break;
  }
  return true;
}

void Goals::open_parenthesis(Head head, Pending function) {
  Opener opener{Inside::parentheses, ')', After::unknown, Paren::expression};
  if (function != Pending::none) {
    opener.paren = Paren::parameters;
    opener.brace_after_close = function_end_;
  } else if (head == Head::statement) {
    opener.paren = Paren::statement_head;
  } else if (head == Head::for_loop) {
    opener.paren = Paren::for_head;
  } else if (head == Head::block) {
    opener.paren = Paren::block_head;
  } else if (after_ == After::after_key) {
    opener.paren = Paren::method;
  }
  stack_.push_back(opener);
  set(After::operand);
}

// A ":" after a property's name gives its value; one that a "?" waits for
// ends a conditional's branch; one in a statement list ends a label or a
// case ("case a ? b : c:" has both).
void Goals::colon() {
  Opener& top = stack_.back();
  const bool keyed = top.inside == Inside::object || top.inside == Inside::class_body;
  if (keyed && after_ == After::after_key) return set(After::operand);
  if (top.conditionals > 0) {
    --top.conditionals;
    return set(After::operand);
  }
  set(top.inside == Inside::statements ? After::statement_start : After::unknown);
}

bool Goals::punctuator(std::string_view p, bool newline) {
  const Head head = head_;
  head_ = Head::none;
  const Pending function = function_;
  function_ = Pending::none;
  if ((class_ == Pending::keyword || class_ == Pending::name) && p != "{") class_ = Pending::none;
  const After before = context(newline, true);
  const After was = after_;
  bool closed = true;
  if (p.size() == 1 && std::string_view("{}()[]").find(p[0]) != std::string_view::npos) {
    closed = bracket(p[0], before, head, function);
  } else {
    operator_punctuator(p, before, function);
  }
  before_last_ = was;
  last_word_ = last_keyword_ = {};
  return closed;
}

bool Goals::bracket(char c, After before, Head head, Pending function) {
  if (c == '{') {
    open_brace(before);
  } else if (c == '(') {
    open_parenthesis(head, function);
  } else if (c == '[') {
    const bool computed = after_ == After::key || after_ == After::after_key;
    stack_.push_back({Inside::brackets, ']', After::unknown});
    stack_.back().computed_key = computed;
    set(After::operand);
  } else {
    return close_bracket(c);
  }
  return true;
}

void Goals::operator_punctuator(std::string_view p, After before, Pending function) {
  if (p == "?") {
    ++stack_.back().conditionals;
    set(After::operand);
  } else if (p == ":") {
    colon();
  } else if (p == ";") {
    if (class_ == Pending::heritage && stack_.size() == class_depth_) class_ = Pending::none;
    const Inside inside = stack_.back().inside;
    set(inside == Inside::parentheses ? After::operand
        : inside == Inside::class_body ? After::key
                                       : After::statement_start);
  } else if (p == ",") {
    set(stack_.back().inside == Inside::object ? After::key : After::operand);
  } else if (p == "." || p == "?.") {
    set(After::property_name);
  } else if (p == "=>") {
    after_ = After::operand;
    brace_ = {Inside::statements, '}', After::unknown};
  } else if (p == "++" || p == "--") {
    // Prefix where an operand may begin, postfix right after one: "a \n ++b"
    // is "a; ++b".
    set(before == After::statement_start || before == After::operand ? After::operand
        : before == After::expression_end                            ? After::expression_end
                                                                     : After::unknown);
  } else if (p == "*" && function == Pending::keyword) {
    function_ = Pending::star;
    set(After::unknown);
  } else if (p == "*" && (after_ == After::key || after_ == After::after_key)) {
    set(After::key);  // a generator method
  } else {
    set(After::operand);
  }
}
