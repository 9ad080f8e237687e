// The tree builder as the tokenizer meets it: where a piece of the page
// stands after the markup before it, which the standard's tree
// construction decides.  Each case is a page and the place of the first
// "a@b.co" in it.
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>

#include "elements.h"
#include "stretch_name.h"
#include "tokenizer.h"

namespace {

using namespace std::string_view_literals;

ParserSettings scripting_off() {
  ParserSettings settings;
  settings.scripting = false;
  return settings;
}

ParserSettings before_2025() {
  ParserSettings settings;
  settings.departures.select_before_2025 = true;
  return settings;
}

// What the stretch that holds the first "a@b.co" was read as
// (stretch_name.h), and "foreign text" for text in svg or MathML, inside
// math, or inside a counted element.
std::string place_of_address(std::string_view page, const ParserSettings& settings = {}) {
  const std::size_t at = page.find("a@b.co");
  Tokenizer tokenizer(page, settings);
  while (const Stretch* next = tokenizer.next()) {
    const Stretch& stretch = *next;
    if (stretch.begin <= at && at < stretch.end) {
      const TextFacts& text = stretch.text;
      const bool foreign = text.current_namespace != Namespace::html || text.inside_math || text.inside_counted;
      const bool plain = stretch.read_as == ReadAs::text && !text.in_frameset && text.foreign_holder == Name::count;
      return plain && foreign ? "foreign text" : stretch_name(stretch);
    }
  }
  return "none";
}

struct Case {
  std::string_view page;
  std::string_view place;
};

void expect_places(const Case* begin, const Case* end, const ParserSettings& settings = {}) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(place_of_address(c->page, settings), c->place) << c->page;
}

template <std::size_t n>
void expect_places(const Case (&cases)[n], const ParserSettings& settings = {}) {
  expect_places(cases, cases + n, settings);
}

// The pages that today's foreign_ stack got wrong: an ancestor's end tag
// closes the svg or math element inside it.
TEST(TreeBuilder, AncestorsEndTagClosesForeignContent) {
  const Case cases[] = {
      {"<div><svg></div><script>if (x<y) m = \"a@b.co\";</script>", "script"},
      {"<option><svg></option><iframe>a@b.co", "iframe"},
      {"<table><svg></table><style><b>a@b.co", "style"},
      {"<ul><li><math><li><xmp>a@b.co", "xmp"},  // li breaks out, and closes the li
      {"<ul><li><math></li><xmp>a@b.co", "xmp"},
      {"<table><tr><td><svg><td><xmp>a@b.co", "foreign text"},  // td is no breakout tag
      {"<table><tr><td><svg></td><xmp>a@b.co", "xmp"},
      {"<p><svg></p><xmp>a@b.co", "xmp"},  // 13.2.6.5: </p> breaks out
      // The adoption agency (13.2.6.4.7): with no furthest block, </a> pops
      // the svg inside it; with one, the b moves into the div, and the
      // second round pops it with the svg.
      {"<a><svg></a><xmp>a@b.co", "xmp"},
      {"<b><div><svg></b><xmp>a@b.co", "xmp"},
      {"<b><div><svg></svg></b><xmp>a@b.co", "xmp"},
      // 13.2.6.4.7 "any other end tag": the walk looks for an HTML a and
      // stops at svg desc, a special element, so </a> is ignored and xmp is
      // HTML inside the font.  The adoption agency ignores </nobr> when
      // annotation-xml bounds nobr's scope: the math stays open.
      {"<svg><a><desc><font></a><xmp>a@b.co", "xmp"},
      {"<nobr><math><annotation-xml></nobr><xmp>a@b.co", "foreign text"},
  };
  expect_places(cases);
}

// 13.2.6.5: the HTML start tags that break out of foreign content, font
// only with color, face or size, each tag judged by its own attributes.
TEST(TreeBuilder, BreakoutStartTags) {
  const Case cases[] = {
      {"<svg><span><xmp>a@b.co", "xmp"},
      {"<svg><div><xmp>a@b.co", "xmp"},
      {"<math><table><xmp>a@b.co", "xmp"},
      {"<svg><font size=2><xmp>a@b.co", "xmp"},
      {"<svg><font face=x><xmp>a@b.co", "xmp"},
      {"<svg><font COLOR><xmp>a@b.co", "xmp"},
      {"<svg><font><xmp>a@b.co", "foreign text"},
      {"<svg><font class=x><xmp>a@b.co", "foreign text"},
      {"<svg><font color=x><svg><font><xmp>a@b.co", "foreign text"},
      {"<svg><g><xmp>a@b.co", "foreign text"},
      {"<svg></br><xmp>a@b.co", "xmp"},  // </br> and </p> break out too
      {"<svg></span><xmp>a@b.co", "foreign text"},
  };
  expect_places(cases);
}

// 13.2.6 (the dispatcher) and 13.2.4.4: integration points.
TEST(TreeBuilder, IntegrationPoints) {
  const Case cases[] = {
      {"<math><mi><xmp>a@b.co", "xmp"},
      {"<math><mtext><xmp>a@b.co", "xmp"},
      {"<math><ms><xmp>a@b.co", "xmp"},
      {"<math><mtext><mglyph><xmp>a@b.co", "foreign text"},
      {"<math><mrow><xmp>a@b.co", "foreign text"},
      {"<svg><desc><xmp>a@b.co", "xmp"},
      {"<svg><title><xmp>a@b.co", "xmp"},
      {"<svg><foreignObject><xmp>a@b.co", "xmp"},
      {"<math><annotation-xml encoding=\"text/html\"><xmp>a@b.co", "xmp"},
      {"<math><annotation-xml encoding=\"application/xhtml+xml\"><xmp>a@b.co", "xmp"},
      {"<math><annotation-xml encoding=\"Text/HTML\"><xmp>a@b.co", "xmp"},
      {"<math><annotation-xml encoding=\"text&#47;html\"><xmp>a@b.co", "xmp"},
      // The first of two attributes of one name counts (13.2.5.33).
      {"<math><annotation-xml encoding=\"text/html\" encoding=\"x\"><xmp>a@b.co", "xmp"},
      {"<math><annotation-xml encoding=\"x\" encoding=\"text/html\"><xmp>a@b.co", "foreign text"},
      {"<math><annotation-xml><xmp>a@b.co", "foreign text"},
      {"<math><annotation-xml><svg><desc><xmp>a@b.co", "xmp"},
      {"<svg><annotation-xml encoding=text/html><xmp>a@b.co", "foreign text"},  // only MathML's
      {"<math><svg><desc><xmp>a@b.co", "foreign text"},  // a MathML svg, a MathML desc
      {"<svg><desc></desc><xmp>a@b.co", "foreign text"},
  };
  expect_places(cases);
}

// Foreign content's end tag walk, "</>", CDATA sections (13.2.5.42), and
// script and style inside svg, whose text nothing may touch.
TEST(TreeBuilder, ForeignContentText) {
  const Case cases[] = {
      {"<svg><g></g>a@b.co", "foreign text"},
      {"<svg></>a@b.co", "foreign text"},
      {"<svg><g></svg>a@b.co", "text"},
      {"<svg><foreignObject><div></foreignObject>a@b.co", "text"},  // the div stays open
      {"<svg><foreignObject></foreignObject>a@b.co", "foreign text"},
      {"<svg><![CDATA[a@b.co]]>", "CDATA section"},
      {"<svg><![CDATA[x]]>a@b.co", "foreign text"},
      {"<svg><foreignObject><![CDATA[a@b.co]]>", "CDATA section"},
      {"<svg><foreignObject><p><![CDATA[a@b.co]]>", "comment"},
      {"<svg><script>a@b.co", "script"},
      {"<svg><style><g>a@b.co", "style"},
      {"<svg><script></script>a@b.co", "foreign text"},
  };
  expect_places(cases);
}

// Text anywhere inside math, and inside an element the client counts,
// while it is open.
TEST(TreeBuilder, TextInsideMathAndCountedElements) {
  const Case cases[] = {
      {"<math><mi><span>a@b.co", "foreign text"},
      {"<math><annotation-xml encoding=text/html><div><p>a@b.co", "foreign text"},
      {"<math></math>a@b.co", "text"},
      {"<div><math></div>a@b.co", "text"},
      {"<my-root><p>a@b.co", "foreign text"},
      {"<my-root><span></my-root>a@b.co", "text"},
      {"<my-root><p></my-root>a@b.co", "foreign text"},  // p is special: the end tag is ignored
      {"<My-Root><other-root></other-root>a@b.co", "foreign text"},
      {"<my-roots>a@b.co", "text"},
      {"<svg><my-root><foreignObject><p>a@b.co", "text"},  // an svg element of that name is not counted
  };
  constexpr std::string_view counted[] = {"my-root", "div"};  // the standard's div is not counted
  ParserSettings settings;
  settings.counted_elements = counted;
  expect_places(cases, settings);
  EXPECT_EQ(place_of_address("<div>a@b.co", settings), "text");
  EXPECT_EQ(place_of_address("<my-root>a@b.co"), "text");  // counted only when named
}

// Text inside an element that a counted attribute counts, whatever its
// name, while it is open; the attribute's first occurrence decides, its
// value decoded.
TEST(TreeBuilder, TextInsideElementsCountedByAttribute) {
  const Case cases[] = {
      {"<div id=root><p>a@b.co", "foreign text"},
      {"<div id=root></div>a@b.co", "text"},
      {"<span id='&#114;oot'>a@b.co", "foreign text"},
      {"<div id=Root>a@b.co", "text"},          // ids are compared as they are
      {"<div id=roots>a@b.co", "text"},
      {"<div id=other id=root>a@b.co", "text"},  // the first of two counts
      {"<div data-mark=yes>a@b.co", "foreign text"},
      {"<div DATA-MARK>a@b.co", "foreign text"},  // any value, the name in any case
      {"<svg id=root>a@b.co", "foreign text"},   // in svg for its own reason
      {"<svg><foreignObject><div id=root></div></svg>a@b.co", "text"},
      // A formatting element made again keeps what counted it (from the
      // text after the one that made it).
      {"<p><b id=root></p>x<i>a@b.co", "foreign text"},
      {"<b id=root></b>a@b.co", "text"},
  };
  constexpr CountedAttribute counted[] = {{"id", "root"}, {"data-mark", ""}};
  ParserSettings settings;
  settings.counted_attributes = counted;
  expect_places(cases, settings);
  EXPECT_EQ(place_of_address("<div id=root>a@b.co"), "text");  // counted only when asked
}

// Each insertion mode that ignores a start tag which, processed, would
// switch the tokenizer.
TEST(TreeBuilder, IgnoredStartTags) {
  const Case cases[] = {
      // 13.2.6.4.7 "in body": frameset once frameset-ok is "not ok"...
      {"<p>x</p><frameset><xmp>a@b.co", "xmp"},
      {"<input><frameset><xmp>a@b.co", "xmp"},
      {"<pre></pre><frameset><xmp>a@b.co", "xmp"},
      {"</br><frameset><xmp>a@b.co", "xmp"},  // "br" end tag: as a br start tag
      // ...and not before (white space, NUL, a hidden input keep it).
      {"<p> </p><frameset><xmp>a@b.co", "frameset"},
      {"<p>\0</p><frameset><xmp>a@b.co"sv, "frameset"},
      {"<input type=HIDDEN><frameset><xmp>a@b.co", "frameset"},
      {"<p>&#32;&#x0A;</p><frameset><xmp>a@b.co", "frameset"},  // white space by reference
      {"<p>&#33;</p><frameset><xmp>a@b.co", "xmp"},
      // 13.2.6.4.20 "in frameset", 13.2.6.4.21 "after frameset",
      // 13.2.6.4.23 "after after frameset": all but noframes.
      {"<frameset><textarea>a@b.co", "frameset"},
      {"<frameset><noframes>a@b.co", "noframes"},
      {"<frameset></frameset><xmp>a@b.co", "frameset"},
      {"<frameset></frameset></html><style>a@b.co", "frameset"},
      {"<frameset></frameset></html><noframes>a@b.co", "noframes"},
      // 13.2.6.4.12 "in column group", where the current node is no
      // colgroup (in a template).
      {"<template><col><xmp>a@b.co", "text"},
      {"<table><colgroup><xmp>a@b.co", "xmp"},
      // 13.2.6.4.13 "in table body" without a tbody in table scope.
      {"<template><tr><caption><xmp>a@b.co", "xmp"},
      // 13.2.6.4.4 "in head": a second head; 13.2.6.4.7: a second body.
      {"<head><head><title>a@b.co", "title"},
      {"<body><body><textarea>a@b.co", "textarea"},
  };
  expect_places(cases);
}

// 13.2.6.4.16 "in select" and 13.2.6.4.17 "in select in table", before
// 2025 (as html5lib 1.1), against the rules of 2025.
TEST(TreeBuilder, SelectRules) {
  const struct {
    std::string_view page;
    std::string_view current, before;
  } cases[] = {
      {"<select><style><!--</style>a@b.co", "text", "comment"},
      {"<select><xmp>a@b.co", "xmp", "text"},
      {"<select><plaintext>a@b.co", "plaintext", "text"},
      {"<select><svg><xmp>a@b.co", "foreign text", "text"},
      {"<select><noscript>a@b.co", "noscript", "text"},
      {"<select><script>a@b.co", "script", "script"},
      {"<select><textarea>a@b.co", "textarea", "textarea"},  // closes the select before 2025
      {"<select><input><xmp>a@b.co", "xmp", "xmp"},
      {"<select><option><select><xmp>a@b.co", "xmp", "xmp"},
      {"<table><tr><td><select><iframe>a@b.co", "iframe", "text"},
      {"<table><tr><td><select><td><iframe>a@b.co", "iframe", "iframe"},
      {"<table><select><tr><td><iframe>a@b.co", "iframe", "iframe"},
      {"<select><div><xmp>a@b.co", "xmp", "text"},
      // 13.2.4.2 "has an element in scope": by the rules of 2025 (and
      // Chromium) select bounds the scope, so </div> leaves the svg open;
      // and </select> closes the select as a block's end tag does, across
      // the blockquote and the svg.
      {"<div><select><svg></div><xmp>a@b.co", "foreign text", "text"},
      {"<li><select><svg></li><xmp>a@b.co", "foreign text", "text"},
      {"<select><blockquote><svg></select><xmp>a@b.co", "xmp", "xmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_of_address(c.page), c.current) << c.page;
    EXPECT_EQ(place_of_address(c.page, before_2025()), c.before) << c.page;
  }
}

// 13.2.6.4.4 "in head" and 13.2.6.4.5 "in head noscript": with scripting
// off, noscript holds markup.
TEST(TreeBuilder, ScriptingOff) {
  const struct {
    std::string_view page;
    std::string_view on, off;
  } cases[] = {
      {"<noscript><!--</noscript> a@b.co --></noscript>", "text", "comment"},
      {"<body><noscript><p>a@b.co</p></noscript>", "noscript", "text"},
      {"<head><noscript><style>a@b.co</style></noscript>", "noscript", "style"},
      {"<head><noscript><xmp>a@b.co", "noscript", "xmp"},
      {"<noscript><noscript>a@b.co", "noscript", "text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_of_address(c.page), c.on) << c.page;
    EXPECT_EQ(place_of_address(c.page, scripting_off()), c.off) << c.page;
  }
}

// Tables: text stays text wherever foster parenting puts it, and the
// table's end resets the mode (13.2.4.1).
TEST(TreeBuilder, Tables) {
  const Case cases[] = {
      {"<table>a@b.co", "text"},
      {"<table><tr><td>x</td></tr></table><xmp>a@b.co", "xmp"},
      {"<table><caption><svg></caption><xmp>a@b.co", "xmp"},
      {"<table><td><math></table><xmp>a@b.co", "xmp"},
      {"<table><template><svg></template><xmp>a@b.co", "xmp"},
      {"<table><style>x</style>a@b.co", "text"},
      {"<table><b><svg>a@b.co", "foreign text"},
  };
  expect_places(cases);
}

// 13.2.4.3: the Noah's Ark clause keeps three alike formatting elements
// (name and attributes, the first of each name, decoded) for
// reconstruction; with a fourth alike reopened, a b would stay open around
// the svg and its end tag would close the svg.
TEST(TreeBuilder, ActiveFormattingElements) {
  const Case cases[] = {
      {"<p><b><b><b><b></p><p>x</b></b></b><svg></b><xmp>a@b.co", "foreign text"},
      {"<p><b><b><b><b class=x></p><p>x</b></b></b><svg></b><xmp>a@b.co", "xmp"},
      {"<p><b id=1><b id=&#49;><b id=1><b id=1 id=2></p><p>x</b></b></b><svg></b><xmp>a@b.co", "foreign text"},
      {"<p><b id=1><b id=2><b id=1><b id=1></p><p>x</b></b></b><svg></b><xmp>a@b.co", "xmp"},
  };
  expect_places(cases);
}

// Formatting elements made again together (13.2.4.3's reconstruction),
// each paragraph making all the earlier ones: an svg after them is closed
// by the end tag of one still open, and "</b>" closes one at a time.  Those
// that are made again a second time, pushed after being made again, taken
// apart by the adoption agency, by "<nobr>" or "<a>", or counted by their
// attributes, stand where the standard puts them.
TEST(TreeBuilder, FormattingElementsMadeAgain) {
  const Case cases[] = {
      {"<p><b id=1>x</p><p><b id=2>x</p><p>x</b><svg></b><xmp>a@b.co", "xmp"},
      {"<p><b id=1>x</p><p><b id=2>x</p><p>x</b></b><svg></b><xmp>a@b.co", "foreign text"},
      {"<p><b id=1>x</p><p><b id=2>x</p><p><b id=3>x</p><p><b id=4>x</p><p>x</b></b></b><svg></b><xmp>a@b.co",
       "xmp"},
      {"<p><b id=1>x</p><p><b id=2>x</p><p><b id=3>x</p><p><b id=4>x</p><p>x</b></b></b></b><svg></b><xmp>a@b.co",
       "foreign text"},
      // Made again, closed by the </p>, and made again with the b after them.
      {"<p><b id=1>x</p><p><i id=2>x</p><p>x</p><p>y</i><svg></b><xmp>a@b.co", "xmp"},
      {"<p><b id=1>x</p><p><i id=2>x</p><p>x</p><p>y</i></b><svg></b><xmp>a@b.co", "foreign text"},
      {"<p><b id=1>x</p><p><b id=2>x</p><p><b id=3>x</p><p>y</b></b><svg></b><xmp>a@b.co", "xmp"},
      {"<p><b id=1>x</p><p><b id=2>x</p><p><b id=3>x</p><p>y</b></b></b><svg></b><xmp>a@b.co", "foreign text"},
      // The adoption agency moves the b into the div and closes it there;
      // the i stays open around the svg.
      {"<p><b id=1>x</p><p><i id=2>x</p><p>y<div></b><svg></i><xmp>a@b.co", "xmp"},
      {"<p><b id=1>x</p><p><i id=2>x</p><p>y<div></b></div></i><svg></i><xmp>a@b.co", "foreign text"},
      // <nobr> with one open closes it, and the b above it, which is made
      // again: one </nobr> closes the new nobr, and the next has none.
      {"<p><nobr id=1>x</p><p><b id=2>x</p><p>y<nobr></nobr><svg></nobr><xmp>a@b.co", "foreign text"},
      {"<p><nobr id=1>x</p><p><b id=2>x</p><p>y<nobr></nobr><svg></b><xmp>a@b.co", "xmp"},
      // <a> with one open beyond the table's scope takes it off the list and
      // the stack: the second </a> finds none.
      {"<p><a id=1>x</p><p><b id=2>x</p><p>y<table><a></table></a><svg></a><xmp>a@b.co", "foreign text"},
      {"<p><a id=1>x</p><p><b id=2>x</p><p>y<table><a></table></a><svg></b><xmp>a@b.co", "xmp"},
      // The second marquee's end tag closes the first, whose marker stays:
      // a </u> has no entry after it, and closes a u made again before it.
      {"<p><u id=1><u id=2><li><marquee><table><marquee></table></marquee></u><svg></u><xmp>a@b.co", "xmp"},
      {"<p><u id=1><u id=2><li><marquee><table><marquee></table></marquee></u></u><svg></u><xmp>a@b.co",
       "foreign text"},
      // Noah's Ark: of four b alike, three are made again.
      {"<p><b>x</p><p><b>x</p><p><b>x</p><p><b>x</p><p>y</b></b><svg></b><xmp>a@b.co", "xmp"},
      {"<p><b>x</p><p><b>x</p><p><b>x</p><p><b>x</p><p>y</b></b></b><svg></b><xmp>a@b.co", "foreign text"},
      // A fourth b alike takes the first off the list, before the run.
      {"<b><b><b><p><i id=1>x</p><p><u id=2>x</p><p>y<b>z</b></u><svg></i><xmp>a@b.co", "xmp"},
      {"<b><b><b><p><i id=1>x</p><p><u id=2>x</p><p>y<b>z</b></u></i><svg></i><xmp>a@b.co", "foreign text"},
  };
  expect_places(cases);
  const Case counted_cases[] = {
      {"<p><b id=root>x</p><p><i id=2>x</p><p>x<span>a@b.co", "foreign text"},
      {"<p><b id=root>x</p><p><i id=2>x</p><p>x</i>a@b.co", "foreign text"},
      {"<p><b id=root>x</p><p><i id=2>x</p><p>x</i></b>a@b.co", "text"},
      {"<p><b id=root>x</p><p><i id=2>x</p><p>x</p><p>x<span>a@b.co", "foreign text"},
      // Made again after the run, which stays as it is.
      {"<p><b id=root>x</p><p><i id=2>x</p><p>y<span><u>z</span>w</u></i></b>a@b.co", "text"},
  };
  constexpr CountedAttribute counted[] = {{"id", "root"}};
  ParserSettings settings;
  settings.counted_attributes = counted;
  expect_places(counted_cases, settings);
}

// Random pages of formatting elements, paragraphs, tables, markers and
// foreign content, read with runs and with each element made again on its
// own: every stretch of the page is read the same.  This found "</u>"
// closing a u made again before a marker whose element was gone, and a run
// taken again whose entries were already open.
TEST(TreeBuilder, RunsReadAsElementsMadeOneByOne) {
  const std::string_view pieces[] = {
      "<b>", "<b id=1>", "<b id=root>", "<i class=x>", "<i id=2>", "<u>", "<a>", "<a id=3>", "<nobr>",
      "<nobr id=4>", "<em>", "</b>", "</i>", "</u>", "</a>", "</nobr>", "</em>", "<p>", "</p>", "</p><p>",
      "<div>", "</div>", "<span>", "</span>", "x", " ", "<table>", "<td>", "</td>", "</table>", "<tr>",
      "<caption>", "</caption>", "<svg>", "</svg>", "<math>", "<desc>", "</desc>", "<xmp>q</xmp>", "<button>",
      "</button>", "<li>", "<applet>", "</applet>", "<template>", "</template>", "<h1>", "</h1>", "<select>",
      "</select>", "<object>", "</object>", "<marquee>", "</marquee>",
  };
  constexpr CountedAttribute counted[] = {{"id", "root"}};
  ParserSettings runs, one_by_one;
  runs.counted_attributes = one_by_one.counted_attributes = counted;
  one_by_one.runs_of_formatting_elements = false;
  auto read = [](std::string_view page, const ParserSettings& settings) {
    std::vector<std::pair<std::string, TextFacts>> stretches;
    Tokenizer tokenizer(page, settings);
    while (const Stretch* stretch = tokenizer.next()) stretches.emplace_back(stretch_name(*stretch), stretch->text);
    return stretches;
  };
  std::mt19937 random(25);
  for (int n = 0; n < 20000; ++n) {
    std::string page;
    for (std::size_t count = 20 + random() % 180; count-- > 0;) page += pieces[random() % std::size(pieces)];
    ASSERT_TRUE(read(page, runs) == read(page, one_by_one)) << page;
  }
}

// The work of tree construction grows with the page, never with the page
// times the formatting elements made again: counted in elements pushed
// onto the stack of open elements and entries of the list looked at, at
// most a few for each tag, for each shape that makes them again.
TEST(TreeBuilder, FormattingElementsMadeAgainOnce) {
  const std::string_view units[] = {
      "<p><b id=N>x</p>",
      "<p><b id=N><i id=N><u id=N>x</p>",
      "<p><b id=N>x</p>y",
      "<p><a id=N>x</p>",
      "<p><nobr id=N>x</p>",
      "<div><b id=N>x</div>",
      "<p><b id=N>x</p></b>",
      "<table><td><b id=N>x</table><p><i id=N>x</p>",
      "<p><b id=N>x</p><p>y</b>",
      "<p><b id=N>x</p><div>y</b></div>",
      "<p><b id=N><i id=N>x</p><p>y</i>",
      "<p><b id=N>x</p><p>y<div></b>z</div>",
      "<p>x<span><i id=N>y</span>z</p>",
  };
  for (const std::string_view unit : units) {
    std::string page;
    std::size_t tags = 0;
    for (int n = 0; n < 2000; ++n) {
      std::string copy(unit);
      for (std::size_t at; (at = copy.find("id=N")) != std::string::npos;) copy.replace(at + 3, 1, std::to_string(n));
      page += copy;
    }
    for (const char c : page) tags += c == '<';
    Tokenizer tokenizer(page);
    while (tokenizer.next() != nullptr) {
    }
    EXPECT_LE(tokenizer.tree_builder().work(), 4 * tags) << unit;
  }
}

// The rules' names, interned by their bytes: each is its own, and a name
// one byte longer or shorter, with a NUL after it or another byte inside
// or at its end, is none of them.
TEST(Elements, KnownNames) {
  std::set<std::string_view> names;
#define VEILMARK_KNOWN_NAME_CASE(id, text)         \
  EXPECT_EQ(known_name(text), Name::id) << text; \
  names.insert(text);
  VEILMARK_ELEMENT_NAMES(VEILMARK_KNOWN_NAME_CASE)
#undef VEILMARK_KNOWN_NAME_CASE
  for (const std::string_view name : names) {
    std::string longer(name), shorter(name.substr(0, name.size() - 1)), with_nul(name), before("x"), inside(name),
        last(name);
    longer += 'x';
    with_nul += '\0';
    before += name;
    inside[inside.size() / 2] = '~';
    last.back() = '~';
    for (const std::string& other : {longer, shorter, with_nul, before, inside, last}) {
      if (!names.contains(other)) {
        EXPECT_EQ(known_name(other), Name::count) << other;
      }
    }
  }
  EXPECT_EQ(known_name("annotation-xmlx"), Name::count);
  EXPECT_EQ(known_name("Table"), Name::count);
}

}  // namespace
