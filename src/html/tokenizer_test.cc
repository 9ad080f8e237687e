/*
 * Runs the tokenizer over small pages and compares its output, flattened into one string, with an
 * expected string. Most tests go through stretches_of, which also checks that the stretches cover
 * the page from its first byte to its last. The last test walks the tokenizer itself, because it
 * needs the detail range that stretches_of leaves out. The pages start with plain markup, then
 * cover elements that change how the following text is read, then SVG and MathML content, where
 * the open elements decide that.
 */
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "stretch_name.h"

namespace {

// The stretches as "name{bytes}" one after the other (stretch_name.h).
std::string stretches_of(std::string_view page) {
  std::string out;
  Tokenizer tokenizer(page);
  // Where the next stretch has to begin: 0 at first, then the end of the stretch before. A gap or
  // an overlap between two stretches fails here even if the pieces look right.
  std::size_t expected_begin = 0;
  while (const Stretch* next = tokenizer.next()) {
    const Stretch& stretch = *next;
    EXPECT_EQ(stretch.begin, expected_begin) << page;
    // An empty stretch would pass the check above without moving forward, so it is refused here.
    // That is why an empty value gives no attribute piece: <a b=""> comes out as two tag pieces in
    // a row, split between the quotes.
    EXPECT_LT(stretch.begin, stretch.end) << page;
    expected_begin = stretch.end;
    out += stretch_name(stretch);
    out += '{';
    // The end is one past the last byte, so the difference is the length that substr wants.
    out.append(page.substr(stretch.begin, stretch.end - stretch.begin));
    out += '}';
  }
  // Catches a tokenizer that stops before the end of the page. For an empty page the loop never
  // runs and 0 equals 0.
  EXPECT_EQ(expected_begin, page.size()) << page;
  return out;
}

// Quotes belong to the tag pieces, and the attribute piece is the bare value. A "<" before a space
// or a digit stays text, while "</" before anything but a letter or ">" opens a comment.
// Constructs that the page's end cuts off still come out, up to the last byte.
TEST(Tokenizer, TextAttributesAndMarkup) {
  const struct {
    std::string_view page;
    std::string_view pieces;
  } cases[] = {
      {"", ""},
      {"a < b <3 </ 5", "text{a < b <3 }comment{</ 5}"},
      {"<p class=x id='y' title=\"z\" hidden>t</p>",
       "tag{<p class=}attribute{x}tag{ id='}attribute{y}tag{' title=\"}attribute{z}tag{\" hidden>}text{t}tag{</p>}"},
      {"<a href=x>", "tag{<a href=}attribute{x}tag{>}"},
      {"<a b=\"\">c", "tag{<a b=\"}tag{\">}text{c}"},
      {"<a b='x\"y>'>", "tag{<a b='}attribute{x\"y>}tag{'>}"},
      {"<a b=>c", "tag{<a b=>}text{c}"},
      {"<p \f\t\n\r class=x\f>", "tag{<p \f\t\n\r class=}attribute{x}tag{\f>}"},
      {"x</>y", "text{x}tag{</>}text{y}"},
      {"<!-- c --> <!----> <!--> <!---> <!-- a--!> <?php x ?> <!x> </3>",
       "comment{<!-- c -->}text{ }comment{<!---->}text{ }comment{<!-->}text{ }comment{<!--->}text{ }"
       "comment{<!-- a--!>}text{ }comment{<?php x ?>}text{ }comment{<!x>}text{ }comment{</3>}"},
      {"<!-- <!-- --> x", "comment{<!-- <!-- -->}text{ x}"},
      {"<!DOCTYPE html><!doctype x 'y>z'>", "doctype{<!DOCTYPE html>}doctype{<!doctype x 'y>}text{z'>}"},
      {"<![CDATA[x]]>", "comment{<![CDATA[x]]>}"},  // a bogus comment outside foreign content
      {"<p title=\"unterminated", "tag{<p title=\"}attribute{unterminated}"},
      {"<!-- unterminated", "comment{<!-- unterminated}"},
      {"<", "text{<}"},
      {"<!", "comment{<!}"},
  };
  for (const auto& c : cases) EXPECT_EQ(stretches_of(c.page), c.pieces) << c.page;
}

// Pieces are read a few dozen at a time, up to three in one step (the
// last a tag with a quoted value): after every count of pieces before.
TEST(Tokenizer, ManyPieces) {
  // One repeat below makes four pieces, so shifts of 0 to 3 put each of them at every position
  // modulo four. Larger shifts would only repeat these alignments.
  for (int before = 0; before < 4; ++before) {
    std::string page, pieces;
    for (int i = 0; i < before; ++i) {
      page += "<i>";
      pieces += "tag{<i>}";
    }
    // Forty repeats make 160 pieces, enough to need several refills at a few dozen a time.
    for (int i = 0; i < 40; ++i) {
      page += "<a b=\"c\">d";
      pieces += "tag{<a b=\"}attribute{c}tag{\">}text{d}";
    }
    EXPECT_EQ(stretches_of(page), pieces) << before;
  }
}

// Only an end tag with the whole name, in any case, ends such content: </textareax> stays inside
// the textarea, </TextArea > closes it. In a script, "<!--" followed by <script> makes the next
// </script> content, but "<!--" alone does not. Nothing ends plaintext.
TEST(Tokenizer, ElementsThatSwitchItsState) {
  const struct {
    std::string_view page;
    std::string_view pieces;
  } cases[] = {
      {"<title>a<b>&amp;</title>x", "tag{<title>}title{a<b>&amp;}tag{</title>}text{x}"},
      {"<TEXTAREA>a</textareax></TextArea >x",
       "tag{<TEXTAREA>}textarea{a</textareax>}tag{</TextArea >}text{x}"},
      {"<style>a</p><!--</style>-->", "tag{<style>}style{a</p><!--}tag{</style>}text{-->}"},
      {"<xmp><b></xmp><iframe><p></iframe><noembed>a</noembed><noframes>b</noframes><noscript>c</noscript>",
       "tag{<xmp>}xmp{<b>}tag{</xmp>}tag{<iframe>}iframe{<p>}tag{</iframe>}tag{<noembed>}noembed{a}"
       "tag{</noembed>}tag{<noframes>}noframes{b}tag{</noframes>}tag{<noscript>}noscript{c}tag{</noscript>}"},
      {"<script>if (a</script>x", "tag{<script>}script{if (a}tag{</script>}text{x}"},
      {"<script/>a</script>", "tag{<script/>}script{a}tag{</script>}"},
      // Escaped and double-escaped script data.
      {"<script><!--<script></script>a</script>b", "tag{<script>}script{<!--<script></script>a}tag{</script>}text{b}"},
      {"<script><!--</script>a", "tag{<script>}script{<!--}tag{</script>}text{a}"},
      {"<script><!-- --></script>a", "tag{<script>}script{<!-- -->}tag{</script>}text{a}"},
      {"<script><!--<script>--></script>a", "tag{<script>}script{<!--<script>-->}tag{</script>}text{a}"},
      {"<plaintext></plaintext><p>", "tag{<plaintext>}plaintext{</plaintext><p>}"},
      {"<title>x</title y=\"z\">w", "tag{<title>}title{x}tag{</title y=\"}attribute{z}tag{\">}text{w}"},
  };
  for (const auto& c : cases) EXPECT_EQ(stretches_of(c.page), c.pieces) << c.page;
}

// The title element shows which rules hold: its content is named title when read as HTML and text
// when it is foreign. Script and style keep their names in SVG, but tags inside them are still
// tags, as <g> within the script shows.
TEST(Tokenizer, ForeignContent) {
  const struct {
    std::string_view page;
    std::string_view pieces;
  } cases[] = {
      {"<svg><title>a</title><style>b</style><![CDATA[c]]></svg><title>d",
       "tag{<svg>}tag{<title>}text{a}tag{</title>}tag{<style>}style{b}tag{</style>}CDATA section{<![CDATA[c]]>}"
       "tag{</svg>}tag{<title>}title{d}"},
      // An HTML element breaks out; so does font with a color, not without.
      {"<svg><p><style>a", "tag{<svg>}tag{<p>}tag{<style>}style{a}"},
      {"<svg><font color=red><title>a", "tag{<svg>}tag{<font color=}attribute{red}tag{>}tag{<title>}title{a}"},
      {"<svg><font><title>a", "tag{<svg>}tag{<font>}tag{<title>}text{a}"},
      // Integration points read start tags as HTML.
      {"<svg><foreignObject><title>a</title></foreignObject><title>b",
       "tag{<svg>}tag{<foreignObject>}tag{<title>}title{a}tag{</title>}tag{</foreignObject>}tag{<title>}text{b}"},
      {"<math><mi><textarea>a</textarea></mi><mglyph><textarea>b",
       "tag{<math>}tag{<mi>}tag{<textarea>}textarea{a}tag{</textarea>}tag{</mi>}tag{<mglyph>}tag{<textarea>}text{b}"},
      {"<math><annotation-xml encoding=\"text/html\"><style>a</style></annotation-xml><annotation-xml><style>b",
       "tag{<math>}tag{<annotation-xml encoding=\"}attribute{text/html}tag{\">}tag{<style>}style{a}"
       "tag{</style>}tag{</annotation-xml>}tag{<annotation-xml>}tag{<style>}style{b}"},
      {"<svg/><title>a", "tag{<svg/>}tag{<title>}title{a}"},
      {"<svg><circle/></svg><![CDATA[x]]>", "tag{<svg>}tag{<circle/>}tag{</svg>}comment{<![CDATA[x]]>}"},
      {"<svg><script>a<g>c</g></script>d",
       "tag{<svg>}tag{<script>}script{a}tag{<g>}script{c}tag{</g>}tag{</script>}text{d}"},
      {"<svg><script>a<b>c", "tag{<svg>}tag{<script>}script{a}tag{<b>}text{c}"},
  };
  for (const auto& c : cases) EXPECT_EQ(stretches_of(c.page), c.pieces) << c.page;
}

// Each of a name's letters in upper case, one at a time, and all of them.
std::vector<std::string> cases_of(std::string_view name) {
  // For "var" this gives Var, vAr, vaR and VAR. A digit has no upper case, so "h6" gives H6, h6
  // and H6.
  std::vector<std::string> cases;
  std::string all(name);
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::string one(name);
    // std::toupper is undefined for negative values other than EOF, which a plain char may hold,
    // hence the cast to unsigned char first.
    one[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(one[i])));
    all[i] = one[i];
    cases.push_back(one);
  }
  cases.push_back(all);
  return cases;
}

// The rules see names in lower case, whatever their case in the page: in
// foreign content, an HTML element that breaks out makes the title that
// follows HTML's, and so does a font with a color, face or size.  Between
// them the names hold every letter that the rules can tell apart.
TEST(Tokenizer, NamesInAnyCase) {
  for (const std::string_view element : {"blockquote", "strike", "listing", "big", "head", "menu", "ruby", "var",
                                         "pre", "embed", "h6"}) {
    for (const std::string& name : cases_of(element)) {
      std::string tag = "<";
      tag += name;
      tag += '>';
      // The tag piece keeps the page's spelling, so only the rules' view of the name is in lower
      // case.
      EXPECT_EQ(stretches_of("<svg>" + tag + "<title>a"), "tag{<svg>}tag{" + tag + "}tag{<title>}title{a}");
    }
  }
  for (const std::string_view attribute : {"face", "size", "color"}) {
    for (const std::string& name : cases_of(attribute)) {
      // The percent sign marks where the name goes. With "face", "<font x%>" becomes <font xface>
      // and "<font %s>" becomes <font faces>, whose names merely contain it.
      for (const std::string_view font : {"<font %>", "<font data-X=1 %=red>", "<font x %=red>", "<font x='y'%>",
                                          "<font x%>", "<font %s>", "<font data-X=1 %s=red>"}) {
        std::string page = "<svg>";
        page += font.substr(0, font.find('%'));
        page += name;
        page += font.substr(font.find('%') + 1);
        page += "<title>a";
        // False for the patterns that lengthen the name, by an x before it or an s after it. "x %"
        // does not match "x%", as the space makes two attributes, and a name straight after a
        // closing quote also stands alone.
        const bool breaks_out = font.find("%s") == std::string_view::npos && font.find("x%") == std::string_view::npos;
        // Only the last piece is compared, since the pieces of the font tag differ from pattern to
        // pattern.
        EXPECT_TRUE(stretches_of(page).ends_with(breaks_out ? "title{a}" : "text{a}")) << page;
      }
    }
  }
}

// Beside each attribute value, its attribute's name as the page spells
// it; beside each comment, its data, none for one the page's end cuts off.
TEST(Tokenizer, AttributeNamesAndCommentData) {
  // An equals sign at the start belongs to the name, as in "=z", while white space between name
  // and equals sign does not. Attributes on end tags are reported too.
  const struct {
    std::string_view page;
    std::string_view details;
  } cases[] = {
      {"<p Class=x id='y' =z=\"w\"></p title=v>", "attribute{x}:Class attribute{y}:id attribute{w}:=z attribute{v}:title"},
      {"<a b\n=c>", "attribute{c}:b"},
      {"<!-- x --><!----><!--><!-- a--!><?php ?><!x></3><!--y",
       "comment{<!-- x -->}: x  comment{<!---->}: comment{<!-->}: comment{<!-- a--!>}: a comment{<?php ?>}: "
       "comment{<!x>}: comment{</3>}: comment{<!--y}:"},
  };
  for (const auto& c : cases) {
    Tokenizer tokenizer(c.page);
    std::string details;
    while (const Stretch* next = tokenizer.next()) {
      const Stretch& stretch = *next;
      if (stretch.read_as != ReadAs::attribute_value && stretch.read_as != ReadAs::comment) continue;
      // The separator adds to any space that ends the data: " x " is followed by two spaces in the
      // expected string.
      if (!details.empty()) details += ' ';
      details += stretch_name(stretch) + '{';
      details.append(c.page.substr(stretch.begin, stretch.end - stretch.begin));
      details += "}:";
      // These are offsets into the page, like begin and end. An empty range adds nothing after the
      // colon, but its start must still lie within the page, or substr throws.
      details.append(c.page.substr(stretch.detail_begin, stretch.detail_end - stretch.detail_begin));
    }
    EXPECT_EQ(details, c.details) << c.page;
  }
}

}  // namespace
