/*
 * Checks read_script by flattening its result into one string and comparing that with the text
 * expected. The helper literals() does the flattening, so a lost, extra or wrongly split literal
 * shows up as a different string. Tables of source and expected text feed it, and a wrong choice
 * of goal shows only through the literals it adds, loses or makes unreadable. The last test calls
 * read_script directly, since there the number of literals matters and not their text.
 */
#include "lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The literals of a script as "value|value", a tagged template's text
// written "raw:TEXT", or "refused" where it was not read with certainty.
std::string literals(std::string_view source, SourceGoal goal = SourceGoal::script) {
  const ScriptReading reading = read_script(source, goal);
  // Kept apart from a certain reading that found no literals, which gives an empty string.
  if (!reading.certain()) return "refused";
  std::string out;
  for (const LiteralText& literal : reading.literals) {
    // Compares addresses because out may still be empty after the first literal: `${a}` / 'x' / 2
    // holds two empty texts and x, which must give "||x" and not "x".
    if (&literal != &reading.literals.front()) out += '|';
    if (literal.tagged) {
      out += "raw:" + std::string(source.substr(literal.begin, literal.end - literal.begin));
    } else {
      out += decode_literal_text(source, literal.begin, literal.end, literal.kind).text;
    }
  }
  return out;
}

// Both members end at their first NUL, so results that hold one are checked outside the tables
// with an explicit length.
struct Case {
  const char* source;
  const char* literals;
};

// Each "/" that a wrong goal would read otherwise: a regular expression
// holding a quote swallows the string after it, a division read as one
// makes a string of what follows.
const Case slash_cases[] = {
    // After an expression: a division.
    {"a / 'x' / 2", "x"},
    {"a[0] / 'x' / 2", "x"},
    {"f(a) / 'x' / 2", "x"},
    {"'s' / 'x' / 2", "s|x"},
    {"1 / 'x' / 2", "x"},
    {"a++ / 'x' / 2", "x"},
    {"this / 'x' / 2", "x"},
    {"a.return / 'x' / 2", "x"},
    {"a?.if / 'x' / 2", "x"},
    {"a.if(b) / 'x' / 2", "x"},
    {"x = {} / 'x' / 2", "x"},
    {"x = function () {} / 'x' / 2", "x"},
    {"x = class {} / 'x' / 2", "x"},
    {"x = class A extends B {} / 'x' / 2", "x"},
    {"x = {a: 1, b() {}} / 'x' / 2", "x"},
    {"x = {a: f(b) / 'x' / 2}", "x"},
    {"`t` / 'x' / 2", "t|x"},
    {"`${a}` / 'x' / 2", "||x"},
    {"/re/ / 'x' / 2", "x"},
    {"a\n/ 'x' / 2", "x"},
    {"let / 'x' / 2", "x"},
    {"export default {} / 'x' / 2", "x"},
    {"for (a of b) c / 'x' / 2", "x"},
    {"x = a ? b : {} / 'x' / 2", "x"},
    {"x = a?.5:{} / 'x' / 2", "x"},
    // Where an expression or a statement begins: a regular expression.
    {"x = /'/; 'y'", "y"},
    {"x = {a: /'/, b: 'y'}", "y"},
    {"x = /\\/'/; 'y'", "y"},
    {"x = /[/']/; 'y'", "y"},
    {"f(/'/, 'y')", "y"},
    {"[/'/, 'y']", "y"},
    {"return /'/ + 'y'", "y"},
    {"typeof /'/ + 'y'", "y"},
    {"case /'/: 'y'", "y"},
    {"do /'/.x; while (0); 'y'", "y"},
    {"if (a) b; else /'/.x; 'y'", "y"},
    {"a in /'/; 'y'", "y"},
    {"if (a) /'/.x; 'y'", "y"},
    {"while (a) /'/.x; 'y'", "y"},
    {"for (;;) /'/.x; 'y'", "y"},
    {"with (a) /'/.x; 'y'", "y"},
    {"if (a) {} /'/.x; 'y'", "y"},
    {"try {} catch {} /'/.x; 'y'", "y"},
    {"try {} catch (e) {} /'/.x; 'y'", "y"},
    {"function f() {} /'/.x; 'y'", "y"},
    {"class A {} /'/.x; 'y'", "y"},
    {"export default function () {} /'/.x; 'y'", "y"},
    {"async function f() {} /'/.x; 'y'", "y"},
    {"{} /'/.x; 'y'", "y"},
    {"a\n++/'/.x; 'y'", "y"},
    {"x = a ? /'/ : 'y'", "y"},
    {"l: /'/.x; 'y'", "y"},
    {"switch (a) { case 1: /'/.x; 'y' }", "y"},
    {"x = `${/'/.x}`; 'y'", "||y"},
    {"x = () => /'/; 'y'", "y"},
    {"a = b\n{} /'/.x; 'y'", "y"},
    {"function f() { return\n{} /'/.x; 'y' }", "y"},
    {"yield /'/; 'y'", "refused"},
    {"function* g() { yield /'/; 'y' }", "refused"},
    // Modules reserve "await" and "yield".
    {"await /'/; 'y'", "refused"},
};

// The goals that these tokens do not settle.
const Case refused_cases[] = {
    {"x = () => {}\n/'/.x", "refused"},
    {"for (a of /''/) 'y'", "refused"},
    {"a.b() {}\n/'/", "refused"},
};

// Taken as a division, the slash in x = /'/; 'y' would let the first quote open the string "/; "
// and leave the last quote unclosed: "refused" instead of "y". Taken as a regular expression, a /
// 'x' / 2 would lose its x.
TEST(ScriptLexer, SlashIsDivisionOrRegularExpressionByTheTokensBefore) {
  for (const Case& c : slash_cases) EXPECT_EQ(literals(c.source), c.literals) << c.source;
  for (const Case& c : refused_cases) EXPECT_EQ(literals(c.source), c.literals) << c.source;
  // The same two sources are refused in slash_cases, because a classic script may use these words
  // as plain names, after which the slash would divide.
  EXPECT_EQ(literals("await /'/; 'y'", SourceGoal::module), "y");
  EXPECT_EQ(literals("function* g() { yield /'/; 'y' }", SourceGoal::module), "y");
}

TEST(ScriptLexer, EscapesDecode) {
  const Case cases[] = {
      {R"('a\x40b\u0040c\u{40}d\100e\nf')", "a@b@c@d@e\nf"},
      {"'a\\\nb\\\r\nc\\\xE2\x80\xA8" "d'", "abcd"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {"`a\r\nb`", "a\nb"},
      {"'\xE2\x80\xA8'", "\xE2\x80\xA8"},
  };
  for (const Case& c : cases) EXPECT_EQ(literals(c.source), std::string(c.literals)) << c.source;
  // \0 before the 8 is a NUL, and \8 and \9 are the digits themselves, which makes four bytes;
  // without the length the expected string would end at the NUL.
  EXPECT_EQ(literals(R"("\08\8\9")"), std::string("\0" "889", 4));
  EXPECT_EQ(literals(R"('\'\"\\\q\0')"), std::string("'\"\\q\0", 5));
}

// Texts come in source order, so an inner template's stand between the outer one's pieces. Braces
// of an object or function inside a substitution must not end it, and the piece after a
// substitution is as tagged as the one before: both a\x40 and c are raw.
TEST(ScriptLexer, TemplatesNestAndTaggedOnesKeepTheirRawText) {
  const Case cases[] = {
      {"`a${`b${{c: 'd'}.c}e`}f`", "a|b|d|e|f"},
      {"`a${ {b: {c: 1}} }c` / 2", "a|c"},
      {"`a${ function () { return '}' } }b`", "a|}|b"},
      {"String.raw`a\\x40${b}c`", "raw:a\\x40|raw:c"},
      {"tag`\\unicode`", "raw:\\unicode"},
      {"f()`a`", "raw:a"},
      {"`$a$`", "$a$"},
  };
  for (const Case& c : cases) EXPECT_EQ(literals(c.source), c.literals) << c.source;
}

// A comment taken for code would add its 'a' to the result. In x --> 'a' a token precedes on the
// line, so it reads as x-- > 'a' and the string counts.
TEST(ScriptLexer, Comments) {
  const Case cases[] = {
      {"// 'a'\n'b'", "b"},
      {"/* 'a' */'b'", "b"},
      {"#!/usr/bin/env node 'a'\n'b'", "b"},
      {"<!-- 'a'\n'b'", "b"},
      {"x = 1 <!-- 'a'\n'b'", "b"},
      {"--> 'a'\n'b'", "b"},
      {"x\n  --> 'a'\n'b'", "b"},
      {"x\n/* c */ --> 'a'\n'b'", "b"},
      {"/*\n*/ --> 'a'\n'b'", "b"},
      {"x --> 'a'", "a"},
      // A module has no HTML-like comments: a < !(--b).
  };
  for (const Case& c : cases) EXPECT_EQ(literals(c.source), c.literals) << c.source;
  EXPECT_EQ(literals("a <!-- 'b'", SourceGoal::module), "b");
  // Only tokens are read here, not syntax, so "--" and ">" pass without a valid expression around
  // them.
  EXPECT_EQ(literals("x\n--> 'b'", SourceGoal::module), "b");
}

TEST(ScriptLexer, RefusesWhatIsNoScript) {
  const char* sources[] = {
      "'a",          "'a\nb'",       "`a",         "/* a",      "/a\n/",     "f(",
      "f)",          "a]",           "}",          "'\\x4'",    "'\\u{110000}'",
      "`\\1`",       "`\\x`",        "3in a",      "a @ b",     "'\xFF' \xFF",
      "\"use strict\"; '\\101'",      "class A { m() { return '\\1' } }",
  };
  for (const char* source : sources) EXPECT_EQ(literals(source), "refused") << source;
  EXPECT_EQ(literals("'\\101'", SourceGoal::module), "refused");
  // Octal 101 is 65, the letter A; the same source is refused as a module, which is strict.
  EXPECT_EQ(literals("'\\101'"), "A");
  // A lone \0 is no legacy octal escape, so strict code may hold it.
  EXPECT_EQ(literals("'\\0'", SourceGoal::module), std::string("\0", 1));
}

TEST(ScriptLexer, DeepNestingNeedsNoStack) {
  std::string source;
  // Each round leaves a substitution, "[", "{" and "(" open, 800000 in all at the deepest point; a
  // reader that recursed for each could run out of stack.
  for (int i = 0; i < 200000; ++i) source += "`${[{a:(";
  source += "'x'";
  // Closes in the reverse order of opening, as the brackets have to match.
  for (int i = 0; i < 200000; ++i) source += ")}]}`";
  const ScriptReading reading = read_script(source, SourceGoal::script);
  EXPECT_TRUE(reading.certain()) << reading.not_read;
  // Each of the 200000 templates gives an empty text before its substitution and another after it,
  // and 'x' adds one.
  EXPECT_EQ(reading.literals.size(), 400001u);
}

}  // namespace
