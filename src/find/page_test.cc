#include "page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <tuple>

#include "core/random.h"

namespace {

using namespace std::string_view_literals;

std::string written(std::string_view page, std::uint32_t seed, bool check = false,
                    TextForm form = TextForm::filler_after_at_sign) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  const std::vector<Finding> findings = find_page_addresses(page, form);
  Random random(seed);
  if (check) {
    write_check_report("page.html", page, findings, out);
  } else {
    write_rewritten_page(page, findings, random, out);
  }
  std::fclose(out);
  std::string result(buffer, size);
  std::free(buffer);
  return result;
}

std::string rewritten(std::string_view page) {
  return written(page, 1);
}

std::string without_fillers(const std::string& page) {
  static const std::regex filler("<!--[1-8B-Yb-y]{1,8}-->");
  return std::regex_replace(page, filler, "");
}

TEST(Rewrite, EachPlaceAsItMustBe) {
  const struct {
    std::string_view page;
    std::string_view fillers_removed;
  } cases[] = {
      {"<p>Mail a@b.co now</p>", "<p>Mail &#97;&#64;&#98;&#46;&#99;&#111; now</p>"},
      {"<p>a&#64;b.co</p>", "<p>&#97;&#64;&#98;&#46;&#99;&#111;</p>"},
      {"a&#x40;b.co a&#X040;b.co a&commat;b.co a&#0064b.co", "&#97;&#64;&#98;&#46;&#99;&#111; &#97;&#64;&#98;&#46;&#99;&#111; "
                                                          "&#97;&#64;&#98;&#46;&#99;&#111; &#97;&#64;&#98;&#46;&#99;&#111;"},
      {"a&#640;b.co a&#x400;b.co", "a&#640;b.co a&#x400;b.co"},
      {"<a href=\"mailto:a@b.co?subject=Hi\" title='a@b.co'>",
       "<a href=\"mailto:&#97;&#64;&#98;&#46;&#99;&#111;&#63;&#115;&#117;&#98;&#106;&#101;&#99;&#116;&#61;&#72;&#105;\" "
       "title='&#97;&#64;&#98;&#46;&#99;&#111;'>"},
      {"<a href=MAILTO:a@b.co>", "<a href=MAILTO:&#97;&#64;&#98;&#46;&#99;&#111;>"},
      {"<a href=\"mailto:?subject=x\">", "<a href=\"mailto:?subject=x\">"},
      {"<title>a@b.co</title><textarea>a@b.co</textarea>",
       "<title>&#97;&#64;&#98;&#46;&#99;&#111;</title><textarea>&#97;&#64;&#98;&#46;&#99;&#111;</textarea>"},
      // Beyond ASCII in a mailto: query: one reference of each character's
      // code point, but for bytes that are no UTF-8, which stay as they are.
      {"<a href=\"mailto:a@b.co?subject=caf\xc3\xa9&eacute;\xff\">",
       "<a href=\"mailto:&#97;&#64;&#98;&#46;&#99;&#111;&#63;&#115;&#117;&#98;&#106;&#101;&#99;&#116;&#61;&#99;&#97;"
       "&#102;&#233;&#233;\xff\">"},
      {"<script>a@b.co</script><style>a@b.co</style><!-- a@b.co --><svg><style>a@b.co</style></svg>",
       "<script>a@b.co</script><style>a@b.co</style><!-- a@b.co --><svg><style>a@b.co</style></svg>"},
      {"<!--email_off-->a@b.co<!--/email_off-->", "<!--email_off-->a@b.co<!--/email_off-->"},
      {"logo@2x.png", "logo@2x.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_fillers(rewritten(c.page)), c.fillers_removed) << c.page;
}

// The page with each filler comment written "<!---->".
std::string fillers_marked(const std::string& page) {
  static const std::regex filler("<!--[1-8B-Yb-y]{1,8}-->");
  return std::regex_replace(page, filler, "<!---->");
}

TEST(Rewrite, TextGetsOneFillerAfterTheAtSign) {
  const struct {
    std::string_view page;
    std::string_view written;  // fillers as "<!---->"
  } cases[] = {
      {"<p>a@b.co</p>", "<p>&#97;&#64;<!---->&#98;&#46;&#99;&#111;</p>"},
      {"a@b.co, x@y.org", "&#97;&#64;<!---->&#98;&#46;&#99;&#111;, &#120;&#64;<!---->&#121;&#46;&#111;&#114;&#103;"},
      {"a&#64;b.co", "&#97;&#64;<!---->&#98;&#46;&#99;&#111;"},
      // A regular expression over the source finds "64x@y.org": the span
      // decodes to two "@", each followed by a comment, so that no decoder
      // reads an "@" with a domain after it.
      {"&#64x@y.org", "&#64;<!---->&#120;&#64;<!---->&#121;&#46;&#111;&#114;&#103;"},
      // Beyond ASCII the bytes stay as they are.
      {"<p>caf\xc3\xa9 a@b.co</p>", "<p>caf\xc3\xa9 &#97;&#64;<!---->&#98;&#46;&#99;&#111;</p>"},
      // White space up to a tag: the comment stands between the "@" and the
      // domain, so the text after it is never white space alone, which a
      // table would keep where its foster parent took the rest.
      {"<table>a@b.co \n<tr>", "<table>&#97;&#64;<!---->&#98;&#46;&#99;&#111; \n<tr>"},
      {"<table> \na@b.co</table>", "<table> \n&#97;&#64;<!---->&#98;&#46;&#99;&#111;</table>"},
      // A second run would read "b.co@d.ef" after the first comment, and
      // "example.orgjane@example.org": the last character gets one too.
      {"a@b.co@d.ef", "&#97;&#64;<!---->&#98;&#46;&#99;&#111;<!---->@d.ef"},
      {"jane.doe@example.orgjane@example.org",
       "&#106;&#97;&#110;&#101;&#46;&#100;&#111;&#101;&#64;<!---->&#101;&#120;&#97;&#109;&#112;&#108;&#101;&#46;&#111;"
       "&#114;&#103;&#106;&#97;&#110;&#101;<!---->@example.org"},
      // Only what a second run reads counts: "b.co and x@y.org" holds x@y.org.
      {"a@b.co and x@y.org", "&#97;&#64;<!---->&#98;&#46;&#99;&#111; and &#120;&#64;<!---->&#121;&#46;&#111;&#114;&#103;"},
  };
  for (const auto& c : cases) EXPECT_EQ(fillers_marked(rewritten(c.page)), c.written) << c.page;
  // The same generator and comments as veilmark's seed 1 for "ab".
  EXPECT_EQ(rewritten("<b>a@b.co</b>"), "<b>&#97;&#64;<!--lR-->&#98;&#46;&#99;&#111;</b>");
}

TEST(Rewrite, ReferencesOnlyLeavesNoComment) {
  const struct {
    std::string_view page;
    std::string_view written;
  } cases[] = {
      {"<p>a@b.co</p>", "<p>&#97;&#64;&#98;&#46;&#99;&#111;</p>"},
      {"<table>a@b.co \n<tr>", "<table>&#97;&#64;&#98;&#46;&#99;&#111; \n<tr>"},
      {"<a href=\"mailto:a@b.co\">a@b.co</a>",
       "<a href=\"mailto:&#97;&#64;&#98;&#46;&#99;&#111;\">&#97;&#64;&#98;&#46;&#99;&#111;</a>"},
      {"<title>a@b.co</title><p>&#97;&#64;b.co", "<title>&#97;&#64;&#98;&#46;&#99;&#111;</title><p>&#97;&#64;&#98;&#46;&#99;&#111;"},
  };
  for (const auto& c : cases) {
    const std::string once = written(c.page, 1, false, TextForm::references_only);
    EXPECT_EQ(once, c.written) << c.page;
    // Its own second run leaves it, and --check with it passes it; the
    // other form would still add its comments.
    EXPECT_FALSE(rewrite_changes(find_page_addresses(once, TextForm::references_only))) << once;
    EXPECT_EQ(written(once, 1, true, TextForm::references_only), "") << once;
    EXPECT_TRUE(rewrite_changes(find_page_addresses(once))) << once;
  }
}

TEST(Rewrite, ForeignTextGetsReferencesAlone) {
  EXPECT_EQ(rewritten("<math><mi>a@b.co</mi></math><svg><text>a@b.co</text></svg>"),
            "<math><mi>&#97;&#64;&#98;&#46;&#99;&#111;</mi></math><svg><text>&#97;&#64;&#98;&#46;&#99;&#111;</text></svg>");
  EXPECT_NE(rewritten("<svg><foreignObject><p>a@b.co</p></foreignObject></svg>").find("&#64;<!--"), std::string::npos);
}

TEST(Rewrite, SecondRunChangesNothing) {
  for (std::string_view page : {"<p>a@b.co</p><a href=\"mailto:a@b.co\">x</a><title>a&#64;b.co</title>"sv,
                                "<table>a@b.co \n</table>"sv,
                                // "g@h.org" follows "@d.ef" until a comment ends what is before it.
                                "a@b&#64;c@d.ef&#46;g&#64;h.org"sv,
                                // Between the comments a second run reads "b.co.x@".
                                "a@b.co.x@y.org"sv, "a@b.co@d.ef@g.hi"sv, "&#64x@y.org z@w.org"sv,
                                "jane.doe@example.orgjane@example.org"sv,
                                // The old form, a comment after every character.
                                "&#97;<!--lR-->&#64;<!--I-->&#98;<!--C-->&#46;<!--x-->&#99;<!--f-->&#111;"sv}) {
    const std::string once = rewritten(page);
    const std::vector<Finding> again = find_page_addresses(once);
    EXPECT_FALSE(rewrite_changes(again)) << once;
    EXPECT_EQ(written(once, 7), once);
    EXPECT_EQ(written(once, 7, true), "") << once;
  }
}

TEST(Rewrite, NothingElseChanges) {
  const std::string_view page = "\xef\xbb\xbf<p>\r\nx\0y \xff\xfe caf\xc3\xa9 a@b.co\r\n</p>"sv;
  const std::string out = without_fillers(rewritten(page));
  EXPECT_EQ(out, "\xef\xbb\xbf<p>\r\nx\0y \xff\xfe caf\xc3\xa9 &#97;&#64;&#98;&#46;&#99;&#111;\r\n</p>"sv);
}

TEST(CheckReport, LineColumnAddressPlace) {
  const std::string_view page =
      "<p>a@b.co</p>\r\n<script>\n x@y.org</script>\r<!-- c@d.net -->"
      "<a href=\"mailto:e&#64;f.org\" title=\"&#103;&#64;&#104;&#46;&#105;&#111;\">"
      "<!--email_off-->o@p.org<!--/email_off--><div data-x=\"q@r.org\">"sv;
  EXPECT_EQ(written(page, 1, true),
            "page.html:1:4: a@b.co: text\n"
            "page.html:3:2: x@y.org: script\n"
            "page.html:4:6: c@d.net: comment\n"
            "page.html:4:33: e@f.org: mailto link\n"
            "page.html:4:142: q@r.org: attribute\n");
}

TEST(CheckReport, EveryAddressOfAMailtoLinkAndNoCommentDashes) {
  EXPECT_EQ(written("<a href=\"mailto:a@b.co?cc=c&#64;d.org&amp;bcc=e@f.net\">\n<!--g@h.org-->", 1, true),
            "page.html:1:17: a@b.co: mailto link\n"
            "page.html:1:47: e@f.net: mailto link\n"
            "page.html:2:5: g@h.org: comment\n");
}

TEST(CheckReport, RewrittenPagePassesButForUnhideablePlaces) {
  const std::string out = rewritten("<p>a@b.co</p><a href=\"mailto:a@b.co\">a@b.co</a><script>s@t.org</script>");
  EXPECT_EQ(written(out, 1, true), "page.html:1:" + std::to_string(out.find("s@t.org") + 1) + ": s@t.org: script\n");
}

// Pages that the browsers' default reading and another one put apart, and
// pages whose raw text an ancestor's end tag or an attribute decides: the
// rewrite leaves them as they are, and --check names the default reading's
// place.
TEST(Readings, NothingRewrittenWhereTheyDiffer) {
  const struct {
    std::string_view page;
    std::string_view report;
  } cases[] = {
      {"<option><svg></option><iframe>a@l.ex", "page.html:1:31: a@l.ex: iframe\n"},
      {"<table><svg></table><style><b>x@y.co", "page.html:1:31: x@y.co: style\n"},
      {"<math><annotation-xml encoding=\"text/html\" encoding=\"x\"><xmp>a@b.co",
       "page.html:1:62: a@b.co: xmp\n"},
      {"<math><annotation-xml encoding=\"text&#47;html\"><xmp>a@b.co", "page.html:1:53: a@b.co: xmp\n"},
      // Scripting off: a comment there.
      {"<noscript><!--</noscript> jane.doe@example.org --></noscript>",
       "page.html:1:27: jane.doe@example.org: text, or comment with scripting off\n"},
      // Before 2025: a comment, text in the select.
      {"<select><style><!--</style>e@e.or", "page.html:1:28: e@e.or: text, or comment by the select rules before 2025\n"},
      {"<SELECT><xmp>a@b.co</xmp>", "page.html:1:14: a@b.co: xmp, or text by the select rules before 2025\n"},
      // Before 2025 the select ignores the math and reads the template by
      // the head's rules, so that the iframe in it is raw text; by the rules
      // of 2025 all of it is MathML.  The reference stays as it stands.
      {"<select><math><template><iframe>c&#x40l.xa", ""},
      // Scripting off and before 2025 at once: select ignores <svg>, so the
      // script holds the rest.
      {"<noscript><select><svg><script></noscript><p title=a@b.co>", "page.html:1:52: a@b.co: attribute, or script with scripting off and the select rules before 2025\n"},
      // Chromium's template ends its head part at a title, noframes, base,
      // basefont or bgsound: the standard ignores the xmp and drops the
      // text, Chromium has it as the xmp's raw text.
      {"<template><title></title><col><xmp> a@b.co ", "page.html:1:37: a@b.co: text, or xmp by Chromium's template rules\n"},
      {"<template><noframes></noframes><col><xmp> a@b.co ", "page.html:1:43: a@b.co: text, or xmp by Chromium's template rules\n"},
      {"<template><BGSOUND><col><xmp> a@b.co ", "page.html:1:31: a@b.co: text, or xmp by Chromium's template rules\n"},
      {"<template><basefont><col><xmp> a@b.co ", "page.html:1:32: a@b.co: text, or xmp by Chromium's template rules\n"},
      {"<template><base><col><xmp> a@b.co ", "page.html:1:28: a@b.co: text, or xmp by Chromium's template rules\n"},
      // Nor does Chromium's template keep a frameset out: the standard
      // ignores it and has a script, Chromium's frameset ignores the script
      // and reads a comment to the end.
      {"<template></template><tt><frameset><script><!--</script> a@b.co ", "page.html:1:58: a@b.co: text, or comment by Chromium's template rules\n"},
      {"<template>x</template><b><frameset><script><!--</script> a@b.co ", "page.html:1:58: a@b.co: text, or comment by Chromium's template rules\n"},
      {"<template></template><noscript><noembed></noembed><frameset></NOSCRIPT><title><!-- a@b.co -->",
       "page.html:1:84: a@b.co: title, or comment by Chromium's template rules with scripting off\n"},
      // The tokenizer's own states: an attribute name that begins with "=".
      {"<p =a@b.co>", "page.html:1:5: a@b.co: tag\n"},
      {"<frameset>a@b.co", "page.html:1:11: a@b.co: frameset\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewritten(c.page), c.page);
    EXPECT_EQ(written(c.page, 1, true), c.report) << c.page;
  }
  // An ancestor's end tag closes the svg in every reading, and the script
  // after it is an HTML script's, whose literal is rewritten.
  EXPECT_EQ(written("<div><svg></div><script>if (a<b) m = \"x@y.org\";</script>", 1, true),
            "page.html:1:39: x@y.org: script string\n");
}

// Where every reading agrees, text and attributes are hidden as ever.
TEST(Readings, RewrittenWhereTheyAgree) {
  const struct {
    std::string_view page;
    std::string_view fillers_removed;
  } cases[] = {
      {"<noscript>x</noscript><p>a@b.co", "<noscript>x</noscript><p>&#97;&#64;&#98;&#46;&#99;&#111;"},
      {"<select><option>a@b.co</select>", "<select><option>&#97;&#64;&#98;&#46;&#99;&#111;</select>"},
      // In MathML by the rules of 2025, in the select before them: both
      // readings decode references alone.
      {"<select><math><mi>a@b.co", "<select><math><mi>&#97;&#64;&#98;&#46;&#99;&#111;"},
      {"<!--email_off--!>a@b.co<!--/email_off-->", "<!--email_off--!>a@b.co<!--/email_off-->"},
      {"<!-- <!-- -->a@b.co", "<!-- <!-- -->&#97;&#64;&#98;&#46;&#99;&#111;"},
      // 13.2.5.17, 13.2.5.21: "<!-->" leaves the escape at once; "/" ends
      // an end tag's name.
      {"<script><!--><script></script>a@b.co</script>", "<script><!--><script></script>&#97;&#64;&#98;&#46;&#99;&#111;</script>"},
      {"<script>x</script/>a@b.co", "<script>x</script/>&#97;&#64;&#98;&#46;&#99;&#111;"},
      {"<p\fclass=x\ftitle=a@b.co>", "<p\fclass=x\ftitle=&#97;&#64;&#98;&#46;&#99;&#111;>"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_fillers(rewritten(c.page)), c.fillers_removed) << c.page;
  // Text in one reading, foreign text or RCDATA in another: references
  // alone.
  EXPECT_EQ(rewritten("<select><math><mi>a@b.co"), "<select><math><mi>&#97;&#64;&#98;&#46;&#99;&#111;");
  EXPECT_EQ(rewritten("<select><title><textarea>a@b.co"),
            "<select><title><textarea>&#97;&#64;&#98;&#46;&#99;&#111;");
}

// Addresses that a harvester percent-decodes are found as it reads them:
// "%40" is an "@" there, and any "%HH" of UTF-8 a character.  In an
// attribute each character is written as it stands, "%", "4" and "0" each
// a reference, so that the value is the same; in text a filler follows the
// "%40" as it follows an "@".  A second run finds nothing to change.
TEST(Rewrite, PercentEncodedAddresses) {
  const std::string jo = "&#106;&#111;", example_org = "&#101;&#120;&#97;&#109;&#112;&#108;&#101;&#46;&#111;&#114;&#103;";
  const struct {
    std::string page;
    std::string_view report;
    std::string fillers_removed;
  } cases[] = {
      {"<p>jo%40example.org</p>", "page.html:1:4: jo@example.org: text\n",
       "<p>" + jo + "&#37;&#52;&#48;<!---->" + example_org + "</p>"},
      {"<p>%6Ao@example.org</p>", "page.html:1:4: jo@example.org: text\n",
       "<p>&#37;&#54;&#65;&#111;&#64;<!---->" + example_org + "</p>"},
      {"<p title=\"jo%40example.org\">", "page.html:1:11: jo@example.org: attribute\n",
       "<p title=\"" + jo + "&#37;&#52;&#48;" + example_org + "\">"},
      {"<a href=\"mailto:jo%40example.org?cc=x%40y.org\">", "page.html:1:17: jo@example.org: mailto link\n"
       "page.html:1:37: x@y.org: mailto link\n",
       "<a href=\"mailto:" + jo + "&#37;&#52;&#48;" + example_org + "&#63;&#99;&#99;&#61;&#120;&#37;&#52;&#48;&#121;&#46;&#111;&#114;&#103;\">"},
      {"<p>j%C3%B6rg%40example.org", "page.html:1:4: j\xc3\xb6rg@example.org: text\n",
       "<p>&#106;&#37;&#67;&#51;&#37;&#66;&#54;&#114;&#103;&#37;&#52;&#48;<!---->" + example_org},
      // A "%" of a reference is not percent-decoding's, nor one pass's
      // "%2540"; a "%" before the local part is a character of it.
      {"<p>jo&#37;40example.org jo%2540example.org</p>", "", "<p>jo&#37;40example.org jo%2540example.org</p>"},
      {"<p>100%20jo@example.org</p>", "page.html:1:10: jo@example.org: text\n",
       "<p>100%20" + jo + "&#64;<!---->" + example_org + "</p>"},
  };
  static const std::regex filler("<!--[1-8B-Yb-y]{1,8}-->");
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.page, 1, true), c.report) << c.page;
    const std::string once = rewritten(c.page);
    EXPECT_EQ(std::regex_replace(once, filler, "<!---->"), c.fillers_removed) << c.page;
    EXPECT_EQ(rewritten(once), once) << c.page;
    EXPECT_EQ(written(once, 1, true), "") << c.page;
  }
}

// Noscript's raw text, which a reading with scripting on does not render,
// gets references alone wherever the reading with scripting off has text
// or an attribute value: that reading decodes them, and so does a script
// that parses the raw text as HTML (el.innerHTML = noscript.textContent).
// --check names both places, and a second run finds nothing to change.
TEST(Readings, NoscriptHiddenWithReferencesAlone) {
  const std::string ab = "&#97;&#64;&#98;&#46;&#99;&#111;";
  const struct {
    std::string page;
    std::string_view report;
    std::string rewritten;
  } cases[] = {
      {"<p>x<noscript>write to a@b.co</noscript>", "page.html:1:24: a@b.co: noscript, or text with scripting off\n",
       "<p>x<noscript>write to " + ab + "</noscript>"},
      // In the head, scripting off ends the head at the text.
      {"<head><noscript>write to a@b.co</noscript>", "page.html:1:26: a@b.co: noscript, or text with scripting off\n",
       "<head><noscript>write to " + ab + "</noscript>"},
      {"<body><noscript><p>a&#64;b.co</p></noscript>",
       "page.html:1:20: a@b.co: noscript, or text with scripting off\n", "<body><noscript><p>" + ab + "</p></noscript>"},
      {"<noscript><a href=\"mailto:a@b.co?s=1\" title=a@b.co>a@b.co</a></noscript>",
       "page.html:1:27: a@b.co: noscript, or mailto link with scripting off\n"
       "page.html:1:45: a@b.co: noscript, or attribute with scripting off\n"
       "page.html:1:52: a@b.co: noscript, or text with scripting off\n",
       "<noscript><a href=\"mailto:" + ab + "&#63;&#115;&#61;&#49;\" title=" + ab + ">" + ab + "</a></noscript>"},
      {"<noscript><p title=x>Write to <b>a@b.co</b></p><table><tr><td>c</td></tr></table></noscript>",
       "page.html:1:34: a@b.co: noscript, or text with scripting off\n",
       "<noscript><p title=x>Write to <b>" + ab + "</b></p><table><tr><td>c</td></tr></table></noscript>"},
      // The standard's template drops it all as text; Chromium's template
      // rules have a noscript, its text with scripting off.
      {"<template><title></title><col><noscript><p>a@b.co", "page.html:1:44: a@b.co: text\n", "<template><title></title><col><noscript><p>" + ab},
      // Where scripting off has a comment, a script or raw text, or the
      // markers apart, nothing changes.
      {"<noscript><!-- a@b.co --></noscript>", "page.html:1:16: a@b.co: noscript, or comment with scripting off\n",
       "<noscript><!-- a@b.co --></noscript>"},
      {"<noscript><script>a@b.co</script></noscript>",
       "page.html:1:19: a@b.co: noscript, or script with scripting off\n",
       "<noscript><script>a@b.co</script></noscript>"},
      {"<noscript><xmp>a@b.co</xmp></noscript>", "page.html:1:16: a@b.co: noscript, or xmp with scripting off\n",
       "<noscript><xmp>a@b.co</xmp></noscript>"},
      // From a tag on that switches the tokenizer or starts svg or math, a
      // script that reinserts the raw text in a div may read it otherwise
      // than the page's context: "<frameset>" ignores the img, a div has
      // plaintext.
      {"<noscript><frameset><plaintext><img alt=a@b.co>",
       "page.html:1:41: a@b.co: noscript, or attribute with scripting off, and otherwise to a script that reinserts "
       "it\n",
       "<noscript><frameset><plaintext><img alt=a@b.co>"},
      {"<noscript>a@b.co<title>c@d.co</title></noscript>",
       "page.html:1:11: a@b.co: noscript, or text with scripting off\n"
       "page.html:1:24: c@d.co: noscript, or title with scripting off, and otherwise to a script that reinserts it\n",
       "<noscript>" + ab + "<title>c@d.co</title></noscript>"},
      {"<noscript><math><mi>a@b.co",
       "page.html:1:21: a@b.co: noscript, or text with scripting off, and otherwise to a script that reinserts it\n",
       "<noscript><math><mi>a@b.co"},
      {"<head><noscript><noframes>x</noscript> a@b.co",
       "page.html:1:40: a@b.co: text, or noframes with scripting off\n", "<head><noscript><noframes>x</noscript> a@b.co"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.page, 1, true), c.report) << c.page;
    const std::string once = rewritten(c.page);
    EXPECT_EQ(once, c.rewritten) << c.page;
    EXPECT_EQ(rewritten(once), once) << c.page;
    // What stays is what a script that reinserts the raw text reads otherwise.
    if (once != c.page) {
      EXPECT_EQ(std::regex_replace(written(once, 1, true), std::regex(".*reinserts it\n"), ""), "") << c.page;
    }
  }
}

// Between the markers is what every reading puts there; where the readings
// differ on them, nothing is touched and --check reports.  Inside noscript
// they are comments with scripting off, and raw text with it on, where the
// tokenizer takes them as that reading's comments; they mark the bytes
// between them, across the element's end as anywhere, to the page's end
// when never closed.  In the other elements no reading has a comment.
TEST(Readings, EmailOffMarkers) {
  const std::string_view cd = "&#99;&#64;&#100;&#46;&#99;&#111;", ab = "&#97;&#64;&#98;&#46;&#99;&#111;";
  const struct {
    std::string page;
    std::string_view report;
    std::string fillers_removed;
  } cases[] = {
      {"<noscript><!--email_off-->a@b.co<!--/email_off--></noscript><p>c@d.co", "page.html:1:64: c@d.co: text\n",
       "<noscript><!--email_off-->a@b.co<!--/email_off--></noscript><p>" + std::string(cd)},
      {"<head><noscript><!--email_off--><p>a@b.co</p><!--/email_off--></noscript></head><p>c@d.co",
       "page.html:1:84: c@d.co: text\n",
       "<head><noscript><!--email_off--><p>a@b.co</p><!--/email_off--></noscript></head><p>" + std::string(cd)},
      {"<noscript><!--email_off-->a@b.co</noscript><p>c@d.co</p><!--/email_off--><p>e@f.co",
       "page.html:1:77: e@f.co: text\n",
       "<noscript><!--email_off-->a@b.co</noscript><p>c@d.co</p><!--/email_off--><p>&#101;&#64;&#102;&#46;&#99;&#111;"},
      {"<noscript><!--email_off-->a@b.co</noscript><p>c@d.co", "",
       "<noscript><!--email_off-->a@b.co</noscript><p>c@d.co"},
      {"<!--email_off--><noscript>a@b.co<!--/email_off-->c@d.co</noscript>",
       "page.html:1:50: c@d.co: noscript, or text with scripting off\n",
       "<!--email_off--><noscript>a@b.co<!--/email_off-->" + std::string(cd) + "</noscript>"},
      // A style sheet with scripting off: the readings differ on the marker.
      {"<noscript><style><!--email_off--></style></noscript><p>a@b.co", "page.html:1:56: a@b.co: text between the email_off markers, or text outside them with scripting off\n",
       "<noscript><style><!--email_off--></style></noscript><p>a@b.co"},
      // Before 2025 xmp in a select is ignored, and the marker a comment.
      {"<!--email_off--><select><xmp><!--/email_off-->a@b.co</xmp>", "page.html:1:47: a@b.co: xmp, or text by the select rules before 2025\n",
       "<!--email_off--><select><xmp><!--/email_off-->a@b.co</xmp>"},
      {"<noscript><title><!--email_off-->a@b.co<!--/email_off--></title></noscript>",
       "page.html:1:34: a@b.co: noscript, or title with scripting off\n",
       "<noscript><title><!--email_off-->a@b.co<!--/email_off--></title></noscript>"},
      {"<textarea><!--email_off-->a@b.co<!--/email_off--></textarea>", "page.html:1:27: a@b.co: textarea\n",
       "<textarea><!--email_off-->" + std::string(ab) + "<!--/email_off--></textarea>"},
      {"<style><!--email_off-->a@b.co<!--/email_off--></style>", "page.html:1:24: a@b.co: style\n",
       "<style><!--email_off-->a@b.co<!--/email_off--></style>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.page, 1, true), c.report) << c.page;
    EXPECT_EQ(without_fillers(rewritten(c.page)), c.fillers_removed) << c.page;
  }
}

// A mailto: link is hidden whole, but a character whose reference the
// parser reads as another keeps its bytes: "&#154;" is U+0161, "&#0;"
// U+FFFD, and a CR of the page is LF before any reference is read.
TEST(Rewrite, CharactersNotReadBackFromTheirReferencesKeptAsTheyAre) {
  const struct {
    std::string_view page, rewritten;
  } cases[] = {
      {"<a href=mailto:i@p.om\xc2\x9a>", "<a href=mailto:&#105;&#64;&#112;&#46;&#111;&#109;\xc2\x9a>"},
      {"<a href=\"mailto:i@p.om\r\n\">", "<a href=\"mailto:&#105;&#64;&#112;&#46;&#111;&#109;\r&#10;\">"},
      {"<a href=\"mailto:i@p.om?\xc2\xa0\">", "<a href=\"mailto:&#105;&#64;&#112;&#46;&#111;&#109;&#63;&#160;\">"},
  };
  for (const auto& c : cases) {
    const std::string once = rewritten(c.page);
    EXPECT_EQ(once, c.rewritten) << c.page;
    EXPECT_EQ(rewritten(once), once) << c.page;
  }
}

TEST(CheckReport, WhatIsNoAddressAndWhatIsTwo) {
  // A reference beyond U+10FFFF is U+FFFD, not its number cut to 32 bits
  // ("@"); "&Eacute" is a legacy name without its ";" (the named character
  // reference state takes the longest), and "É" a letter; in a script the
  // second address starts after the first.
  EXPECT_EQ(written("<p>x&#4294967360;y.org &Eacutejane@example.org</p><script>a@b.co.x@c.org</script>"
                    "<p>logo@2x.ico jo@example-.org</p>",
                    1, true),
            "page.html:1:24: \u00C9jane@example.org: text\n"
            "page.html:1:59: a@b.co: script\n"
            "page.html:1:66: x@c.org: script\n");
}

// A long piece is read in windows: every address in it is found whole,
// wherever the windows end, with white space between them or none.
TEST(Rewrite, LongPiecesWholeAddresses) {
  for (std::string_view gap : {" "sv, ","sv, "&#44;"sv, "&amp;"sv}) {
    std::string text;
    std::vector<std::size_t> expected;
    for (int i = 0; text.size() < 300000; ++i) {
      for (int k = 0; k <= i % 7; ++k) text += gap;
      expected.push_back(text.size());
      text += i % 2 == 0 ? "jo@example.org" : "jo&#64;example.org";
    }
    for (std::string_view open : {"<p>"sv, "<p title=\""sv}) {
      const std::string page = std::string(open) + text + "\">";
      const std::vector<Finding> findings = find_page_addresses(page);
      ASSERT_EQ(findings.size(), expected.size()) << gap << open;
      for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].begin, open.size() + expected[i]) << i;
        EXPECT_EQ(findings[i].address, "jo@example.org") << i;
        EXPECT_EQ(findings[i].end, findings[i].begin + (i % 2 == 0 ? 14 : 18)) << i;
      }
    }
  }
}

// A window ends at the first " ", "\n" or "\t" once it holds 16 KiB, at a
// byte that no address holds once it holds 32 KiB, and anywhere at 64 KiB,
// which cuts the run of address characters after the byte that did not
// end it.  Cut, the address may also be found whole where the page's bytes
// hold it plainly, before its cut part.
TEST(Rewrite, WindowsEndAtBlanks) {
  constexpr std::size_t window = 16 * 1024;
  const std::string address = std::string(3 * window + 50, 'x') + "@example.org";
  struct Case {
    std::size_t before;  // bytes of "y" before the edge
    char edge;
    bool whole;  // the window ends at the edge
  };
  const Case cases[] = {
      {window + 100, ' ', true},     {window + 100, '\n', true},     {window + 100, '\t', true},
      {window + 100, '\r', false},   {window + 100, ',', false},      {window - 1, '\t', true},
      {window - 2, ' ', false},      {2 * window + 100, ',', true},  {2 * window + 100, '-', false},
  };
  for (std::string_view open : {"<p>"sv, "<p title=\""sv}) {
    for (const Case& c : cases) {
      const std::string page = std::string(open) + std::string(c.before, 'y') + c.edge + address + "\">";
      const std::vector<Finding> findings = find_page_addresses(page);
      const std::size_t first_x = open.size() + c.before + 1;
      ASSERT_EQ(findings.size() == 1, c.whole) << c.before << " " << int{c.edge} << open;
      EXPECT_EQ(findings.back().begin, c.whole ? first_x : open.size() + 4 * window) << c.before << " " << int{c.edge};
      EXPECT_EQ(findings.back().end, first_x + address.size()) << c.before << " " << int{c.edge} << open;
    }
  }
}

// Read up to the piece that holds the last "@" or reference to one, a page
// gives what it gives read whole: addresses that end past the cut, a second
// run's reading between addresses, a mailto: link's further addresses, and
// the readings that part after it.
TEST(Prefilter, FindingsAsReadWhole) {
  const std::string_view pages[] = {
      "",
      "<p>nothing to find &amp; &#65;</p>",
      "<p>jane@example.org</p><p>tail</p>",
      "<p>jane@example.org",
      "<p>jane&#64;example.org and bob&#x40;example.net</p>" "<script>var x = 1;</script>",
      "<p>a@b.co, or x@y.org</p><p>after</p>",
      "<p>jane.doe@example.orgjane@example.org</p>",
      "<a href=\"mailto:a@example.org,b@example.org\">x</a><p>after</p>",
      "<p>x&#64</p>",
      "<p>x&commat;example.org</p><noscript><p>late</p></noscript>",
      "<select><option>a@example.org</option></select><noscript>x</noscript>",
      "<noscript><p>a@example.org</p></noscript><p>after</p>",
      "<!--email_off--><p>a@example.org</p><!--/email_off--><p>b@example.org</p><p>end</p>",
      "<title>t@example.org</title><textarea>after</textarea>",
      "<script>var a = 'x@example.org';</script><p>plain</p>",
      "<svg><text>a@example.org</text></svg><p>after</p>",
  };
  for (std::string_view page : pages) {
    for (TextForm form : {TextForm::filler_after_at_sign, TextForm::references_only}) {
      const std::vector<Finding> cut = find_page_addresses(page, form);
      const std::vector<Finding> whole = find_page_addresses_up_to(page, page.size(), form, ByteEncoding::utf8);
      ASSERT_EQ(cut.size(), whole.size()) << page;
      for (std::size_t i = 0; i < cut.size(); ++i) {
        EXPECT_EQ(std::tie(cut[i].begin, cut[i].end, cut[i].address, cut[i].place, cut[i].plain, cut[i].changed,
                           cut[i].filler_at_end),
                  std::tie(whole[i].begin, whole[i].end, whole[i].address, whole[i].place, whole[i].plain,
                           whole[i].changed, whole[i].filler_at_end))
            << page;
      }
    }
  }
  EXPECT_FALSE(find_page_addresses("<p>jane@example.org</p>").empty());
}

TEST(WideEncoding, RefusedByItsMarks) {
  struct Case {
    std::string_view page;
    const char* encoding;
  } cases[] = {
      {"\xff\xfe<\0h\0"sv, "UTF-16"}, {"\xfe\xff\0<\0h"sv, "UTF-16"}, {"<\0h\0t\0"sv, "UTF-16"},
      {"\0<\0h"sv, "UTF-16"},          {"\xff\xfe\0\0<\0\0\0"sv, "UTF-32"}, {"\0\0\xfe\xff\0\0\0<"sv, "UTF-32"},
      {"<\0\0\0h\0\0\0"sv, "UTF-32"},  {"\0\0\0<\0\0\0h"sv, "UTF-32"},
      // Without a mark or a "<" first: any ASCII character beside zeros.
      {"j\0o\0@\0"sv, "UTF-16"},       {"\0j\0o"sv, "UTF-16"},          {"\n\0"sv, "UTF-16"},
      {"j\0\0\0o\0\0\0"sv, "UTF-32"},  {"\0\0\0\n"sv, "UTF-32"},
  };
  for (const Case& c : cases) {
    const char* found = wide_encoding(c.page);
    EXPECT_STREQ(found == nullptr ? "none" : found, c.encoding);
  }
  for (std::string_view page : {"\xef\xbb\xbf<p>"sv, "<p>\0</p>"sv, ""sv, "<"sv, "\0"sv, "\0\0"sv, "\xc3\0"sv, "\0\0\0\x80"sv}) {
    EXPECT_EQ(wide_encoding(page), nullptr);
  }
}

}  // namespace

namespace {

// A script of a JSON type whose text is a JSON text has its strings'
// addresses written as \u escapes; any other script, and one whose JSON
// could be read otherwise, stays as it is, its addresses reported.
TEST(JsonScripts, EscapedWhereTheTextIsJson) {
  constexpr std::string_view escaped = R"(\u006a\u006f\u0040\u0062\u002e\u0069\u006f)";
  const struct {
    std::string_view page;
    bool hidden;
    std::string_view place;  // --check's, before the rewrite
  } cases[] = {
      {R"(<script type="application/ld+json">{"email": "jo@b.io"}</script>)", true, "JSON string"},
      {R"(<script type=importmap>{"imports": {"x": "jo@b.io"}}</script>)", true, "JSON string"},
      {R"(<script type=speculationrules>["jo@b.io"]</script>)", true, "JSON string"},
      {R"(<SCRIPT TYPE=application/json>["jo@b.io"]</SCRIPT >)", true, "JSON string"},
      {R"(<script type=application/json>["jo@b.io"])", true, "JSON string"},
      // A page whose only "@" is an escape still has the address.
      {R"(<script type=application/json>["jo\u0040b.io"]</script>)", true, "JSON string"},
      // A classic script's literal, as a script's (script_file.h).
      {R"(<script>["jo@b.io"]</script>)", true, "script string"},
      // No JSON text, or no JSON type: as any script.
      {R"(<script type=application/json>{email: "jo@b.io"}</script>)", false, "script"},
      {R"(<script type=application/json>["jo@b.io"])" "\xFF" R"(</script>)", false, "script"},
      {R"(<script type=text/plain>["jo@b.io"]</script>)", false, "script"},
      {R"(<svg><script type=application/json>["jo@b.io"]</script></svg>)", false, "script"},
      // After "<!--" the tokenizer's escaped states could read an address's
      // bytes as part of "<!--" or "<script".
      {R"(<script type=application/json>["<!--", "jo@b.io"]</script>)", false, "script"},
      // Where another reading has the script elsewhere.
      {R"(<noscript><script type=application/json>["jo@b.io"]</script></noscript>)", false, "noscript, or script with scripting off"},
      {R"(<!--email_off--><script type=application/json>["jo@b.io"]</script>)", false, ""},
      // Nuxt's head manager renders the head's JSON-LD again and adds it
      // once more where the page's text differs; its body is the page's.
      {R"(<head><script type=application/ld+json>["jo@b.io"]</script></head><BODY><div id="__nuxt"></div>)", false,
       "script"},
      {R"(<head><script>window.__NUXT__={}</script><script type=application/json>["jo@b.io"]</script>)", false,
       "script"},
      {R"(<head></head><body><div id="__nuxt"></div><script type=application/json>["jo@b.io"]</script>)", true,
       "JSON string"},
      {R"(<head><script type=application/ld+json>["jo@b.io"]</script></head><body><div id="__next"></div>)", true,
       "JSON string"},
  };
  for (const auto& c : cases) {
    const std::string page(c.page);
    const std::string output = rewritten(page);
    if (c.hidden) {
      std::string expected = page;
      const std::size_t at = page.find("jo@b.io") != std::string::npos ? page.find("jo@b.io") : page.find("jo\\u0040b.io");
      expected.replace(at, page.find('"', at) - at, escaped);
      EXPECT_EQ(output, expected) << page;
      EXPECT_EQ(rewritten(output), output) << page;
    } else {
      EXPECT_EQ(output, page) << page;
    }
    const std::string report = written(page, 1, true);
    EXPECT_EQ(report.empty() ? "" : report.substr(report.rfind(": ") + 2), c.place.empty() ? "" : std::string(c.place) + "\n")
        << page;
  }
}

// In a page that is not UTF-8 a JSON script of ASCII is read, and one
// with other bytes is not: they are the page's encoding's characters, and
// "j\xC3\xB6" is "jÃ¶" in windows-1252, which "\u006a\u00f6" is not.
TEST(JsonScripts, PagesInOtherEncodings) {
  const std::string ascii = R"(<script type=application/json>["jo@b.io"]</script>)";
  const std::vector<Finding> read = find_page_addresses(ascii, TextForm::filler_after_at_sign, ByteEncoding::windows_1252);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].place, Place::json_string);
  const std::string latin = "<script type=application/json>[\"j\xC3\xB6@b.io\"]</script>";
  const std::vector<Finding> left = find_page_addresses(latin, TextForm::filler_after_at_sign, ByteEncoding::windows_1252);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].place, Place::script);
  EXPECT_FALSE(left[0].changed);
}

}  // namespace
