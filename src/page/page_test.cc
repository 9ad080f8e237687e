/*
 * Feeds small HTML pages through address finding and then through either the rewriter or the check
 * report, comparing the result byte for byte. Both writers take a FILE, so `written` catches their
 * output in memory and fixes the generator's seed first. Filler comments vary with the seed, so
 * most rewriting tests strip them and compare what remains, while a few look at the raw output to
 * see where fillers stand. Report tests compare whole lines, columns included.
 */
#include "page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "random.h"

namespace {

using namespace std::string_view_literals;

// The same page and seed give the same bytes, because the generator is seeded right before the
// writer draws from it.
std::string written(std::string_view page, std::uint32_t seed, bool check = false) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // The stream allocates the buffer itself. Pointer and size can be relied on only after a flush
  // or close, and the caller frees the buffer.
  FILE* out = open_memstream(&buffer, &size);
  const std::vector<Finding> findings = find_page_addresses(page);
  seed_random(seed);
  if (check) {
    write_check_report("page.html", page, findings, out);
  } else {
    write_rewritten_page(page, findings, out);
  }
  std::fclose(out);
  // Built from the size, not up to a terminator, since a page may hold zero bytes.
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

// `&#0064b.co` still holds an "@", as leading zeros don't count and the "b" ends the digits;
// `&#640;` is another character, so that text stays. A mailto: value is replaced up to its closing
// quote once it holds an address, and left alone without one.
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

// The 30 bytes are `<b>` (3), `&#97;` (5), a filler (9), `&#64;` (5) and a filler (8). They hold
// only for the seed that `rewritten` passes.
TEST(Rewrite, TextGetsVeilmarksFragment) {
  // The same generator and comments as veilmark's seed 1 for "ab": here
  // "a@b.co", after one filler comment per character.
  EXPECT_EQ(rewritten("<b>a@b.co</b>").substr(0, 30), "<b>&#97;<!--lR-->&#64;<!--I-->");
  // Before white space up to the next tag the last character has none.
  const std::string table = rewritten("<table>a@b.co \n<tr>");
  EXPECT_NE(table.find("&#111; \n<tr>"), std::string::npos) << table;
  EXPECT_EQ(without_fillers(rewritten("a@b.co x")), "&#97;&#64;&#98;&#46;&#99;&#111; x");
  // Searched in the raw output, since stripping would hide whether the last character got its
  // filler.
  EXPECT_NE(rewritten("a@b.co x").find("&#111;<!--"), std::string::npos);
}

// Fillers are not stripped here, so a single one in the math or svg text fails the comparison.
// Inside foreignObject the content is HTML again, and fillers are expected.
TEST(Rewrite, ForeignTextGetsReferencesAlone) {
  EXPECT_EQ(rewritten("<math><mi>a@b.co</mi></math><svg><text>a@b.co</text></svg>"),
            "<math><mi>&#97;&#64;&#98;&#46;&#99;&#111;</mi></math><svg><text>&#97;&#64;&#98;&#46;&#99;&#111;</text></svg>");
  EXPECT_NE(rewritten("<svg><foreignObject><p>a@b.co</p></foreignObject></svg>").find("&#97;<!--"), std::string::npos);
}

TEST(Rewrite, SecondRunChangesNothing) {
  for (std::string_view page : {"<p>a@b.co</p><a href=\"mailto:a@b.co\">x</a><title>a&#64;b.co</title>"sv,
                                "<table>a@b.co \n</table>"sv,
                                // "g@h.org" follows "@d.ef" until a comment ends what is before it.
                                "a@b&#64;c@d.ef&#46;g&#64;h.org"sv}) {
    const std::string once = rewritten(page);
    const std::vector<Finding> again = find_page_addresses(once);
    EXPECT_FALSE(rewrite_changes(again)) << once;
    // A different seed from the first run's, so that an address replaced again would likely show
    // up as different fillers.
    EXPECT_EQ(written(once, 7), once);
  }
}

// The byte order mark, CRLF, zero byte and invalid UTF-8 must pass through untouched. The sv
// suffix keeps the literal from ending at its zero byte.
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

// `c&#64;d.org` goes unreported: it isn't plain in the source, and the first address's finding
// already covers its replacement.
TEST(CheckReport, EveryAddressOfAMailtoLinkAndNoCommentDashes) {
  EXPECT_EQ(written("<a href=\"mailto:a@b.co?cc=c&#64;d.org&amp;bcc=e@f.net\">\n<!--g@h.org-->", 1, true),
            "page.html:1:17: a@b.co: mailto link\n"
            "page.html:1:47: e@f.net: mailto link\n"
            "page.html:2:5: g@h.org: comment\n");
}

TEST(CheckReport, RewrittenPagePassesButForUnhideablePlaces) {
  const std::string out = rewritten("<p>a@b.co</p><a href=\"mailto:a@b.co\">a@b.co</a><script>s@t.org</script>");
  // The column is computed because the fillers before the script vary in length; the page has no
  // line break, so it equals the offset plus one.
  EXPECT_EQ(written(out, 1, true), "page.html:1:" + std::to_string(out.find("s@t.org") + 1) + ": s@t.org: script\n");
}

// 4294967360 is 2^32 + 64, which would become 64, the "@", if cut to 32 bits.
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
      // One to seven gaps in turn, so that addresses fall at shifting offsets from any window's
      // end.
      for (int k = 0; k <= i % 7; ++k) text += gap;
      // Offsets leave out the opening tag, whose length is added when comparing, so one list
      // serves both the text and the attribute page.
      expected.push_back(text.size());
      text += i % 2 == 0 ? "jo@example.org" : "jo&#64;example.org";
    }
    for (std::string_view open : {"<p>"sv, "<p title=\""sv}) {
      const std::string page = std::string(open) + text + "\">";
      const std::vector<Finding> findings = find_page_addresses(page);
      // Stops the test on a mismatch, as the loop below indexes `expected` by finding.
      ASSERT_EQ(findings.size(), expected.size()) << gap << open;
      for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].begin, open.size() + expected[i]) << i;
        EXPECT_EQ(findings[i].address, "jo@example.org") << i;
        // 14 bytes with a literal "@", 18 with `&#64;`, which is four bytes longer.
        EXPECT_EQ(findings[i].end, findings[i].begin + (i % 2 == 0 ? 14 : 18)) << i;
      }
    }
  }
}

// Either byte order mark counts, as does a "<" with a zero byte on either side at the very start.
// A UTF-8 mark, a zero byte further in and an empty page do not.
TEST(Utf16, RefusedByItsMarks) {
  EXPECT_TRUE(is_utf16("\xff\xfe<\0h\0"sv));
  EXPECT_TRUE(is_utf16("\xfe\xff\0<\0h"sv));
  EXPECT_TRUE(is_utf16("<\0h\0t\0"sv));
  EXPECT_TRUE(is_utf16("\0<\0h"sv));
  EXPECT_FALSE(is_utf16("\xef\xbb\xbf<p>"sv));
  EXPECT_FALSE(is_utf16("<p>\0</p>"sv));
  EXPECT_FALSE(is_utf16(""));
}

}  // namespace
