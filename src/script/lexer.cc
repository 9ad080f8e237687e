#include "lexer.h"

#include <algorithm>

#include "core/utf8.h"
#include "goals.h"

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_identifier_part(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '$' || c == '_';
}

// WhiteSpace beyond ASCII: NBSP, ZWNBSP and the space separators (Zs).
bool is_white_space(char32_t c) {
  return c == 0xA0 || c == 0xFEFF || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_line_terminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// The Punctuators and DivPunctuators, longest first: the longest that the
// source holds is the token.
constexpr std::string_view punctuators[] = {
    ">>>=", "===", "!==", "**=", "<<=", ">>=", ">>>", "...", "&&=", "||=", "?\?=", "=>", "==", "!=", "<=",
    ">=",   "&&",  "||",  "??",  "?.",  "++",  "--",  "+=",  "-=",  "*=",  "%=",   "&=", "|=", "^=", "<<",
    ">>",   "**",  "/=",  "{",   "}",   "(",   ")",   "[",   "]",   ".",   ";",    ",",  "<",  ">",  "+",
    "-",    "*",   "%",   "&",   "|",   "^",   "!",   "~",   "?",   ":",   "=",    "/",
};

class Lexer {
 public:
  Lexer(std::string_view source, SourceGoal goal)
      : source_(source), module_(goal == SourceGoal::module), goals_(module_) {}

  ScriptReading read();

 private:
  bool input_element();
  bool white_space_or_comment();
  void single_line_comment();
  bool multi_line_comment();
  bool string_literal();
  bool template_characters(bool tagged);
  bool regular_expression_literal();
  bool numeric_literal();
  bool identifier_name();
  bool punctuator();
  bool fail(std::string what, std::size_t at);
  char peek(std::size_t ahead = 0) const {
    return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0';
  }
  bool starts_with(std::string_view text) const { return source_.substr(at_).starts_with(text); }
  // The character at at_, a byte of no UTF-8 as length 0.
  Utf8Character character() const { return utf8_at(source_, at_); }
  void token_read() { newline_ = line_start_ = false; }

  std::string_view source_;
  bool module_;
  Goals goals_;
  ScriptReading reading_;
  std::size_t at_ = 0;
  bool newline_ = false;     // a line terminator since the last token
  bool line_start_ = true;   // nothing but white space and comments since
                             // the last line terminator or the start
  std::vector<bool> templates_tagged_;  // of the templates whose "${" is open
  std::size_t legacy_octal_at_ = std::string_view::npos;
  bool class_seen_ = false;
};

bool Lexer::fail(std::string what, std::size_t at) {
  reading_.not_read = std::move(what);
  reading_.not_read_at = at;
  return false;
}

ScriptReading Lexer::read() {
  // A HashbangComment only where the source starts.
  if (starts_with("#!")) single_line_comment();
  while (at_ < source_.size()) {
    if (!input_element()) {
      reading_.literals.clear();
      return std::move(reading_);
    }
  }
  if (!goals_.balanced() || !templates_tagged_.empty()) {
    fail("a bracket or template that the script does not close", source_.size());
  } else if (legacy_octal_at_ != std::string_view::npos &&
             (class_seen_ || source_.find("use strict") != std::string_view::npos)) {
    // Strict code (a "use strict" directive, a class body) has no legacy
    // octal escapes: the script may be no script at all.
    fail("a legacy octal escape in a script that may be strict", legacy_octal_at_);
  }
  if (!reading_.certain()) reading_.literals.clear();
  return std::move(reading_);
}

bool Lexer::input_element() {
  if (white_space_or_comment()) return reading_.certain();
  const char c = peek();
  if (c == '"' || c == '\'') return string_literal();
  if (c == '`') {
    const bool tagged = goals_.template_tagging() != Tagging::untagged;
    ++at_;
    return template_characters(tagged);
  }
  if (c == '}' && goals_.closes_substitution()) {
    ++at_;
    return template_characters(templates_tagged_.back());
  }
  if (c == '/') {
    switch (goals_.slash()) {
      case Slash::regular_expression: return regular_expression_literal();
      case Slash::division: return punctuator();
      case Slash::unknown:
        return fail("a \"/\" that may divide or begin a regular expression", at_);
    }
  }
  if (is_ascii_digit(c) || (c == '.' && is_ascii_digit(peek(1)))) return numeric_literal();
  if (c == '#') {
    ++at_;
    if (!identifier_name()) return false;
    goals_.private_name();
    return true;
  }
  if (is_ascii_identifier_part(c) || c == '\\' || static_cast<unsigned char>(c) >= 0x80) return identifier_name();
  return punctuator();
}

// WhiteSpace, LineTerminator and the Comments, which no goal tells apart
// ("//" and "/*" never begin a RegularExpressionLiteral); says whether one
// was read.
bool Lexer::white_space_or_comment() {
  const char c = peek();
  if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
    ++at_;
    return true;
  }
  if (c == '\n' || c == '\r') {
    ++at_;
    newline_ = line_start_ = true;
    return true;
  }
  if (c == '/' && peek(1) == '/') {
    single_line_comment();
    return true;
  }
  if (c == '/' && peek(1) == '*') return multi_line_comment() || true;
  // The HTML-like comments of a classic script: "<!--" anywhere, "-->" where
  // a line starts (after white space and comments only).
  if (!module_ && (starts_with("<!--") || (line_start_ && starts_with("-->")))) {
    single_line_comment();
    return true;
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    const Utf8Character character = this->character();
    if (is_white_space(character.code_point) || is_line_terminator(character.code_point)) {
      if (is_line_terminator(character.code_point)) newline_ = line_start_ = true;
      at_ += character.length;
      return true;
    }
  }
  return false;
}

// SingleLineComment and its kin: up to the next line terminator.
void Lexer::single_line_comment() {
  while (at_ < source_.size()) {
    const char c = peek();
    if (c == '\n' || c == '\r') return;
    if (c == '\xE2' && (starts_with("\xE2\x80\xA8") || starts_with("\xE2\x80\xA9"))) return;
    ++at_;
  }
}

// A MultiLineComment holding a line terminator counts as one, and a "-->"
// after it, on its line, is a comment too.
bool Lexer::multi_line_comment() {
  const std::size_t begin = at_;
  const std::size_t end = source_.find("*/", at_ + 2);
  if (end == std::string_view::npos) return fail("a comment that the script does not close", begin);
  for (std::size_t k = at_ + 2; k < end; ++k) {
    const char c = source_[k];
    if (c == '\n' || c == '\r' || (c == '\xE2' && source_.substr(k, 2) == "\xE2\x80" &&
                                   (source_.substr(k, 3) == "\xE2\x80\xA8" || source_.substr(k, 3) == "\xE2\x80\xA9"))) {
      newline_ = line_start_ = true;
      break;
    }
  }
  at_ = end + 2;
  return true;
}

bool Lexer::string_literal() {
  const char quote = peek();
  const LiteralKind kind = module_ ? LiteralKind::strict_string : LiteralKind::sloppy_string;
  const std::size_t begin = ++at_;
  while (true) {
    if (at_ >= source_.size()) return fail("a string that the script does not close", begin - 1);
    const char c = peek();
    if (c == quote) break;
    if (c == '\n' || c == '\r') return fail("a line break in a string", at_);
    const LiteralUnit unit = read_literal_unit(source_, at_, kind);
    if (unit.type == LiteralUnit::invalid) return fail("an escape that is no escape", at_);
    if (unit.legacy && legacy_octal_at_ == std::string_view::npos) legacy_octal_at_ = at_;
    at_ += unit.length;
  }
  reading_.literals.push_back({begin, at_, kind});
  ++at_;
  goals_.literal();
  token_read();
  return true;
}

// TemplateCharacters from at_ up to the "`" that ends the template or the
// "${" that opens a substitution, after a "`" or a substitution's "}".
bool Lexer::template_characters(bool tagged) {
  const bool continued = at_ > 0 && source_[at_ - 1] == '}';
  const std::size_t begin = at_;
  while (true) {
    if (at_ >= source_.size()) return fail("a template that the script does not close", begin);
    if (peek() == '`' || (peek() == '$' && peek(1) == '{')) break;
    const LiteralUnit unit = read_literal_unit(source_, at_, LiteralKind::template_text);
    // A tagged template may hold a NotEscapeSequence, which its tag reads
    // as undefined.
    if (unit.type == LiteralUnit::invalid && !tagged) return fail("an escape that is no escape", at_);
    at_ += unit.length;
  }
  LiteralText text{begin, at_, LiteralKind::template_text};
  text.tagged = tagged;
  reading_.literals.push_back(text);
  const bool ends = peek() == '`';
  at_ += ends ? 1 : 2;
  if (continued) {
    goals_.substitution_closed(ends);
    if (ends) templates_tagged_.pop_back();
  } else if (ends) {
    goals_.literal();
  } else {
    goals_.substitution_opened();
    templates_tagged_.push_back(tagged);
  }
  token_read();
  return true;
}

// A RegularExpressionLiteral's body ends at the first "/" outside a class
// ("[...]") that no backslash escapes: /[/]\//g.
bool Lexer::regular_expression_literal() {
  const std::size_t begin = at_++;
  bool in_class = false;
  const auto line_terminator_here = [this] {
    return at_ < source_.size() && is_line_terminator(decode_utf8_or_byte(source_.substr(at_)).code_point);
  };
  while (true) {
    if (at_ >= source_.size()) return fail("a regular expression that the script does not close", begin);
    if (line_terminator_here()) return fail("a line break in a regular expression", at_);
    const char c = peek();
    if (c == '\\') {
      ++at_;
      if (at_ >= source_.size()) continue;
      if (line_terminator_here()) return fail("a line break in a regular expression", at_);
    } else if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    } else if (c == '/' && !in_class) {
      ++at_;
      break;
    }
    at_ += std::max<std::size_t>(1, character().length);
  }
  while (is_ascii_identifier_part(peek())) ++at_;  // the flags
  goals_.literal();
  token_read();
  return true;
}

bool Lexer::numeric_literal() {
  const std::size_t begin = at_;
  const char base = peek(1) | 0x20;
  if (peek() == '0' && (base == 'x' || base == 'o' || base == 'b')) {
    at_ += 2;
    while (is_ascii_identifier_part(peek()) && peek() != '$') ++at_;  // digits, "_", "n"
  } else {
    while (is_ascii_digit(peek()) || peek() == '_') ++at_;
    if (peek() == '.') {
      ++at_;
      while (is_ascii_digit(peek()) || peek() == '_') ++at_;
    }
    if ((peek() | 0x20) == 'e' && (is_ascii_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_ascii_digit(peek(2))))) {
      at_ += 2;
      while (is_ascii_digit(peek()) || peek() == '_') ++at_;
    }
    if (peek() == 'n') ++at_;
  }
  // The source character after a NumericLiteral is no IdentifierStart or
  // digit.
  if (is_ascii_identifier_part(peek()) || peek() == '\\') return fail("a number run into a name", begin);
  goals_.literal();
  token_read();
  return true;
}

// An IdentifierName (or a PrivateIdentifier's after its "#"), whose
// characters beyond ASCII are taken as its own: white space and line
// terminators are told apart before.
bool Lexer::identifier_name() {
  const std::size_t begin = at_;
  bool escaped = false;
  while (at_ < source_.size()) {
    const char c = peek();
    if (is_ascii_identifier_part(c)) {
      ++at_;
    } else if (c == '\\') {
      const LiteralUnit unit = read_literal_unit(source_, at_, LiteralKind::template_text);
      if (peek(1) != 'u' || unit.type != LiteralUnit::character) return fail("an escape that is no escape", at_);
      escaped = true;
      at_ += unit.length;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      const Utf8Character character = this->character();
      if (character.length == 0) return fail("a byte that is not UTF-8", at_);
      if (is_white_space(character.code_point) || is_line_terminator(character.code_point)) break;
      at_ += character.length;
    } else {
      break;
    }
  }
  if (at_ == begin) return fail("a character that begins no token", at_);
  const std::string_view name = source_.substr(begin, at_ - begin);
  if (!(begin > 0 && source_[begin - 1] == '#')) {
    if (name == "class" && !escaped) class_seen_ = true;
    goals_.identifier_name(name, escaped, newline_);
  }
  token_read();
  return true;
}

bool Lexer::punctuator() {
  for (std::string_view p : punctuators) {
    if (!starts_with(p)) continue;
    // "?." before a digit is "?" and a number: a ? .5 : 1.
    if (p == "?." && is_ascii_digit(peek(2))) continue;
    if (!goals_.punctuator(p, newline_)) return fail("a \"" + std::string(p) + "\" that closes nothing open", at_);
    at_ += p.size();
    token_read();
    return true;
  }
  return fail("a character that begins no token", at_);
}

}  // namespace

ScriptReading read_script(std::string_view source, SourceGoal goal) {
  return Lexer(source, goal).read();
}
