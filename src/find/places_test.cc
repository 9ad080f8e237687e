#include "places.h"

#include <gtest/gtest.h>

#include <string>

#include "page.h"
#include "readings.h"

namespace {

// The pieces as "place{bytes}" one after the other (place_name, with
// "foreign text" apart from "text"), with "off:" before those between the
// email_off markers.
std::string pieces_of(std::string_view page, const ParserSettings& settings = reading::browsers) {
  std::string out;
  Pieces pieces(page, settings);
  Piece piece;
  std::size_t expected_begin = 0;
  while (pieces.next(piece)) {
    EXPECT_EQ(piece.begin, expected_begin) << page;
    EXPECT_LT(piece.begin, piece.end) << page;
    expected_begin = piece.end;
    if (piece.email_off) out += "off:";
    out += piece.place == Place::foreign_text ? "foreign text" : place_name(piece.place);
    out += '{';
    out.append(page.substr(piece.begin, piece.end - piece.begin));
    out += '}';
  }
  EXPECT_EQ(expected_begin, page.size()) << page;
  return out;
}

TEST(Pieces, EmailOffMarkers) {
  const struct {
    std::string_view page;
    std::string_view pieces;
  } cases[] = {
      {"a<!--email_off-->b<p>c<!-- /email_off -->d",
       "text{a}comment{<!--email_off-->}off:text{b}off:tag{<p>}off:text{c}off:comment{<!-- /email_off -->}text{d}"},
      // In noscript's raw text, the comments of the reading with scripting
      // off; raw text goes on after them, and </noscript> ends it.
      {"<noscript>a<!--email_off-->b<!-- /email_off\n-->c</noscript>d",
       "tag{<noscript>}noscript{a}noscript{<!--email_off-->}off:noscript{b}off:noscript{<!-- /email_off\n-->}"
       "noscript{c}tag{</noscript>}text{d}"},
      // The markers mark the bytes between them, and the element's end is
      // not theirs.
      {"<noscript><!--email_off--!>a</noscript>b<!--/email_off-->c",
       "tag{<noscript>}noscript{<!--email_off--!>}off:noscript{a}off:tag{</noscript>}off:text{b}"
       "off:comment{<!--/email_off-->}text{c}"},
      // Not markers, as the comment states read them.
      {"<noscript><!--email_off--->a<!-->email_off-->b<!--email_off- -><!--email_off",
       "tag{<noscript>}noscript{<!--email_off--->a<!-->email_off-->b<!--email_off- -><!--email_off}"},
      {"<noscript><!--x--><!email_off></noscript>", "tag{<noscript>}noscript{<!--x--><!email_off>}tag{</noscript>}"},
      // Elsewhere the contents are never markup, and a marker is their text.
      {"<style><!--email_off-->a</style><xmp><!--email_off-->b</xmp><title><!--email_off-->c</title>",
       "tag{<style>}style{<!--email_off-->a}tag{</style>}tag{<xmp>}xmp{<!--email_off-->b}tag{</xmp>}"
       "tag{<title>}title{<!--email_off-->c}tag{</title>}"},
      {"<textarea><!--email_off-->a</textarea><script><!--email_off-->b</script>",
       "tag{<textarea>}textarea{<!--email_off-->a}tag{</textarea>}tag{<script>}script{<!--email_off-->b}"
       "tag{</script>}"},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces_of(c.page), c.pieces) << c.page;
}

// Each stretch of the parser's where it stands: text where the tree
// builder says, attribute values, the elements that hold raw text, RCDATA
// and script data, and markup.
TEST(Pieces, Places) {
  const struct {
    std::string_view page;
    std::string_view pieces;
  } cases[] = {
      {"<!DOCTYPE html><p title=x>a<!--c--></p>",
       "doctype{<!DOCTYPE html>}tag{<p title=}attribute{x}tag{>}text{a}comment{<!--c-->}tag{</p>}"},
      {"<title>a</title><textarea>b</textarea><style>c</style><xmp>d</xmp>",
       "tag{<title>}title{a}tag{</title>}tag{<textarea>}textarea{b}tag{</textarea>}tag{<style>}style{c}"
       "tag{</style>}tag{<xmp>}xmp{d}tag{</xmp>}"},
      {"<iframe>a</iframe><noembed>b</noembed><noframes>c</noframes><script>d</script><plaintext>e",
       "tag{<iframe>}iframe{a}tag{</iframe>}tag{<noembed>}noembed{b}tag{</noembed>}tag{<noframes>}noframes{c}"
       "tag{</noframes>}tag{<script>}script{d}tag{</script>}tag{<plaintext>}plaintext{e}"},
      {"<svg>a<script>b</script><style>c</style><![CDATA[d]]></svg>e",
       "tag{<svg>}foreign text{a}tag{<script>}script{b}tag{</script>}tag{<style>}style{c}tag{</style>}"
       "CDATA section{<![CDATA[d]]>}tag{</svg>}text{e}"},
      {"<math><mi><b>a</b></mi></math>", "tag{<math>}tag{<mi>}tag{<b>}foreign text{a}tag{</b>}tag{</mi>}tag{</math>}"},
      {"<frameset>b", "tag{<frameset>}frameset{b}"},
      {"<noscript>a</noscript>", "tag{<noscript>}noscript{a}tag{</noscript>}"},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces_of(c.page), c.pieces) << c.page;
  // With scripting off, noscript holds markup.
  EXPECT_EQ(pieces_of("<noscript>a</noscript>", reading::scripting_off), "tag{<noscript>}text{a}tag{</noscript>}");
}

// Text that a framework hydrates gets references alone, as in math: inside
// astro-island while it is open, inside a root that the page marks, and
// anywhere in a page whose whole document is hydrated.  Hydration compares
// text nodes.
TEST(Pieces, TextThatAFrameworkHydrates) {
  const struct {
    std::string_view page;
    std::string_view place;
  } cases[] = {
      {"<astro-island><p>a@b.co", "foreign text"},
      {"<astro-island><span></astro-island>a@b.co", "text"},
      {"<astro-island><p></astro-island>a@b.co", "foreign text"},  // p is special: the end tag is ignored
      {"<astro-islands>a@b.co", "text"},
      // A root by its id: Next.js's pages router, Gatsby, Nuxt, Docusaurus.
      {"<div id=\"__next\"><p>a@b.co</div>", "foreign text"},
      {"<div id=\"__next\"></div>a@b.co", "text"},
      {"<div id=\"___gatsby\">a@b.co", "foreign text"},
      {"<div id=__nuxt>a@b.co", "foreign text"},
      {"<div id='__docusaurus'>a@b.co", "foreign text"},
      {"<div id=\"__next-x\">a@b.co", "text"},
      {"<p>__next</p><div>a@b.co", "text"},  // a word that names a root is not one
      // Vue's marks on its root: server rendering's, and a mounted app's.
      {"<div id=app data-server-rendered=true>a@b.co</div>", "foreign text"},
      {"<div id=app data-server-rendered=true></div><p>a@b.co", "text"},
      {"<main data-v-app>a@b.co", "foreign text"},
      // A payload whose root the page renamed: the whole document.
      {"<div id=app>x</div><p>a@b.co<script>window.__NUXT__={}</script>", "foreign text"},
      {"<div id=__nuxt>x</div><p>a@b.co<script>window.__NUXT__={}</script>", "text"},
      {"<div id=__next>x</div><p>a@b.co<script id=__NEXT_DATA__>{}</script>", "text"},
      // The whole document: Next.js's app router, SvelteKit, Remix.
      {"<p>a@b.co<script>self.__next_f.push([1,\"x\"])</script>", "foreign text"},
      {"<p>a@b.co<script>__sveltekit_1x2y = {}</script>", "foreign text"},
      {"<title>x</title>a@b.co<script>window.__remixContext = {}</script>", "foreign text"},
      {"<p>a@b.co<script>window.__reactRouterContext = {}</script>", "foreign text"},
      {"<p>a@b.co<script>self.__next = 1</script>", "text"},
      // The start of an address, which the rewrite hides, tells of none.
      {"<p>a@b.co __sveltekit_@example.com", "text"},
      {"<p>a@b.co __next_f&#64;example.com", "text"},
      {"<p>a@b.co <b id=__nuxt%40example.com>", "text"},
      {"<p>a@b.co <a href=mailto:x@y.org__NUXT>", "text"},
      {"<p>a@b.co <a href=\"x@y.org?__NUXT\">", "text"},
  };
  for (const auto& c : cases) {
    const std::size_t at = c.page.find("a@b.co");
    Pieces pieces(c.page);
    Piece piece;
    std::string place = "none";
    while (pieces.next(piece)) {
      if (piece.begin > at || at >= piece.end) continue;
      place = piece.place == Place::foreign_text ? "foreign text" : place_name(piece.place);
    }
    EXPECT_EQ(place, c.place) << c.page;
  }
}

}  // namespace

namespace {

const char* script_type_name(ScriptType type) {
  switch (type) {
    case ScriptType::classic: return "classic";
    case ScriptType::module: return "module";
    case ScriptType::json: return "json";
    case ScriptType::other: return "other";
  }
  return "?";
}

// The type of each piece of script data in the page, one word each, and
// "(not script data)" for a script piece that is svg's.
std::string script_types_of(std::string_view page) {
  std::string out;
  Pieces pieces(page);
  Piece piece;
  while (pieces.next(piece)) {
    if (piece.place != Place::script) continue;
    if (!out.empty()) out += ' ';
    out += script_type_name(piece.script_type);
  }
  return out;
}

// A script's type string from its type attribute, else its language
// attribute, its references decoded; what each string makes of a script.
TEST(Pieces, ScriptTypes) {
  const struct {
    std::string_view page;
    std::string_view types;
  } cases[] = {
      {"<script>x</script>", "classic"},
      {"<script type>x</script><script type=''>x</script><script language=''>x</script>", "classic classic classic"},
      {"<script type=' text/JavaScript\f'>x</script><script type=TEXT/ECMASCRIPT>x</script>", "classic classic"},
      {"<script type=application/x-javascript>x</script><script type=text/livescript>x</script>",
       "classic classic"},
      // An essence: parameters make a data block.
      {"<script type='text/javascript; charset=utf-8'>x</script>", "other"},
      {"<script type=' '>x</script><script type=text/javascript2>x</script>", "other other"},
      {"<script type=module>x</script><script type=' MODULE '>x</script><script type=modules>x</script>",
       "module module other"},
      {"<script type=application/json>x</script><script type=Text/JSON>x</script>", "json json"},
      {"<script type=application/ld+json>x</script><script type='application/ld+json; charset=utf-8'>x</script>",
       "json json"},
      {"<script type=application/manifest+JSON>x</script><script type=x/+json>x</script>", "json json"},
      {"<script type=importmap>x</script><script type=speculationRules>x</script>", "json json"},
      {"<script type=image/json>x</script><script type=application/jsonp>x</script>", "other other"},
      {"<script type='application/json x'>x</script><script type=/json>x</script>", "other other"},
      {"<script type='+json'>x</script><script type='application/ld+json\f'>x</script>", "other json"},
      // The type attribute counts, the language attribute only without one.
      {"<script language=JavaScript1.5>x</script><script language=json>x</script>", "classic json"},
      {"<script language=x type=module>x</script><script type language=json>x</script>", "module classic"},
      {"<script language=' javascript'>x</script>", "other"},
      // The first of each attribute counts, in any case, references decoded.
      {"<script TYPE=module type=importmap>x</script>", "module"},
      {"<script type='application&#47;ld&plus;json'>x</script><script type=&#32;module>x</script>", "json module"},
      // A tag's attributes are its own: the type of the tag before a script
      // is not the script's.
      {"<link type=module><script>x</script><p type=application/json><script>x</script>", "classic classic"},
      {"<script type=importmap></script><script>x</script>", "classic"},
      {"<script type=importmap>x", "json"},
  };
  for (const auto& c : cases) EXPECT_EQ(script_types_of(c.page), c.types) << c.page;
  // An svg script's text is the foreign element's, read as text, references
  // and all: no script's syntax reads it from the bytes.
  EXPECT_EQ(script_types_of("<svg><script type=application/json>x</script></svg>"), "other");
}

}  // namespace

namespace {

// A piece that another reading's pieces cut is marked so: with scripting
// off, noscript's raw text "<b>x</b>" is a tag, text and a tag.
TEST(Readings, PiecesCutByAnotherReading) {
  const std::string_view page = "<p>a</p><noscript><b>x</b></noscript>";
  Readings readings(page, hydration_of(page));
  Piece piece;
  std::string out;
  while (readings.next(piece)) {
    out += piece.cut ? "cut{" : "{";
    out.append(page.substr(piece.begin, piece.end - piece.begin));
    out += '}';
  }
  EXPECT_EQ(out, "{<p>}{a}{</p>}{<noscript>}cut{<b>}cut{x}cut{</b>}{</noscript>}");
}

}  // namespace
