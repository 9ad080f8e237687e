/*
 * Runs small XML documents through the finder and the writer and compares what comes out with
 * tables of expected results. The main test hands the findings to the writer, reduces the output
 * to a short notation in which random filler no longer shows, and lists the exposed addresses with
 * their places. It then reads its own output again, which must come back byte for byte. Two
 * smaller tests cover the feed flag and the documents the finder declines to read. Findings belong
 * to the text they were found in, so the two are passed on as a pair.
 */
#include "xml_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

// Collects the writer's stream output in memory. The findings must come from a reading of this
// same file text.
std::string rewritten(std::string_view file, const XmlFileReading& reading) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  // A fixed seed makes the filler the same on each run, so a failure can be repeated.
  Random random(1);
  write_rewritten_xml_file(file, reading.findings, random, out);
  // The stream sets buffer and size for good only when flushed or closed, so the close has to come
  // before they are read.
  std::fclose(out);
  std::string result(buffer, size);
  // open_memstream allocates the buffer with malloc and leaves it to the caller, also after the
  // close; the string above has its own copy by then.
  std::free(buffer);
  return result;
}

// The findings as "address: place" for each that --check reports.
std::string reported(const XmlFileReading& reading) {
  std::string out;
  for (const Finding& finding : reading.findings) {
    // Findings that are not exposed, such as those between email_off markers, are skipped. One the
    // writer will hide is still listed, since the finding describes the input.
    if (exposed(finding)) out += finding.address + ": " + place_name(finding.place) + "\n";
  }
  return out;
}

// The filler comments as "<!---->", escaped or not, each decimal reference
// of an address character as "#", and each escaped one as "%" ("&amp;#106;")
// or "$" ("&#38;#106;").
std::string marked(const std::string& file) {
  // The two groups keep the brackets as they were spelt, so "&#60;!--kT4-->" becomes "&#60;!---->"
  // and a wrongly escaped bracket still fails the test. An email_off marker is not taken for
  // filler: the underscore and the letter a are outside the class.
  static const std::regex filler("(<|&lt;|&#60;)!--[1-8B-Yb-y]{1,8}--(>|&gt;)");
  // Numbers must have no leading zero, so a source's own "&#0106;" turns into "#" only if the
  // writer wrote it anew as "&#106;". The "?" and "=" of a mailto query are not in the list and
  // stay visible as "&#63;" and "&#61;".
  static const std::regex reference("&#(?:9[7-9]|1[01][0-9]|12[0-2]|6[4-9]|[78][0-9]|9[0-6]|4[56]|5[0-7]);");
  static const std::regex escaped("&amp;#(?:9[7-9]|1[01][0-9]|12[0-2]|6[4-9]|[78][0-9]|9[0-6]|4[56]|5[0-7]);");
  // Kept apart from the "&amp;" spelling because the writer follows the source: a description that
  // already holds "&#38;" gets its new ampersands in that form.
  static const std::regex escaped_38("&#38;#(?:9[7-9]|1[01][0-9]|12[0-2]|6[4-9]|[78][0-9]|9[0-6]|4[56]|5[0-7]);");
  std::string out = std::regex_replace(file, filler, "$1!----$2");
  out = std::regex_replace(out, escaped, "%");
  // In a replacement format "$$" stands for one literal dollar sign.
  out = std::regex_replace(out, escaped_38, "$$");
  return std::regex_replace(out, reference, "#");
}

TEST(XmlFile, RewriteAndReport) {
  const struct {
    std::string_view file, rewritten, reported;
  } cases[] = {
      // Text and attribute values: references alone, in every element.
      {"<a>jo@b.co (Jo)</a>", "<a>####### (Jo)</a>", "jo@b.co: XML text\n"},
      {"<a>jo&#x40;b.co &amp; x&#64;b.co</a>", "<a>####### &amp; ######</a>",
       "jo@b.co: XML text\nx@b.co: XML text\n"},
      {"<a>&#0106;&#64;&#98;&#46;&#99;&#111;</a>", "<a>######</a>", "j@b.co: XML text\n"},
      {"<a b=\"jo@b.co\"/>", "<a b=\"#######\"/>", "jo@b.co: XML attribute\n"},
      {"<a href=' mailto:jo@b.co?cc=x@b.co'/>", "<a href=' mailto:#######&#63;##&#61;######'/>",
       "jo@b.co: XML attribute\nx@b.co: XML attribute\n"},
      // CDATA sections outside HTML, comments and other markup: left.
      {"<a><![CDATA[jo@b.co]]><!-- x@b.co --><?pi y@b.co?></a>", "<a><![CDATA[jo@b.co]]><!-- x@b.co --><?pi y@b.co?></a>",
       "jo@b.co: CDATA section\nx@b.co: comment\ny@b.co: tag\n"},
      // RSS description: HTML, escaped again as it stood.
      {"<rss><channel><description>&lt;p&gt;jo@b.co&lt;/p&gt;</description></channel></rss>",
       "<rss><channel><description>&lt;p&gt;%%%&lt;!----&gt;%%%%&lt;/p&gt;</description></channel></rss>",
       "jo@b.co: text\n"},
      {"<rss><description>&#60;b>jo@b.co&#60;/b></description></rss>",
       "<rss><description>&#60;b>%%%&#60;!---->%%%%&#60;/b></description></rss>", "jo@b.co: text\n"},
      {"<rss><description>&#60;p>jo@b.co &#38;amp; more&#60;/p></description></rss>",
       "<rss><description>&#60;p>$$$&#60;!---->$$$$ &#38;amp; more&#60;/p></description></rss>", "jo@b.co: text\n"},
      {"<rss><description>&lt;a href=\"mailto:jo@b.co\"&gt;x&lt;/a&gt;</description></rss>",
       "<rss><description>&lt;a href=\"mailto:%%%%%%%\"&gt;x&lt;/a&gt;</description></rss>",
       "jo@b.co: mailto link\n"},
      {"<rss xmlns:content='http://purl.org/rss/1.0/modules/content/'><content:encoded><![CDATA[<p>jo@b.co</p>]]>"
       "</content:encoded></rss>",
       "<rss xmlns:content='http://purl.org/rss/1.0/modules/content/'><content:encoded><![CDATA[<p>###<!---->####</p>]]>"
       "</content:encoded></rss>",
       "jo@b.co: text\n"},
      // A JSON script in the HTML: its strings' escapes, which the XML keeps.
      {"<rss><description><![CDATA[<script type='application/ld+json'>{\"e\": \"x@b.co\"}</script>]]>"
       "</description></rss>",
       "<rss><description><![CDATA[<script type='application/ld+json'>"
       "{\"e\": \"\\u0078\\u0040\\u0062\\u002e\\u0063\\u006f\"}</script>]]></description></rss>",
       "x@b.co: JSON string\n"},
      // An address the HTML hides where the XML does not decode it.
      {"<rss><description><![CDATA[<script>jo@b.co</script>]]></description></rss>",
       "<rss><description><![CDATA[<script>jo@b.co</script>]]></description></rss>", "jo@b.co: script\n"},
      // The page rules' markers, in HTML alone.
      {"<rss><description><![CDATA[<!--email_off-->jo@b.co<!--/email_off-->]]>&lt;!--email_off--&gt;x@b.co"
       "&lt;!--/email_off--&gt;</description></rss>",
       "<rss><description><![CDATA[<!--email_off-->jo@b.co<!--/email_off-->]]>&lt;!--email_off--&gt;x@b.co"
       "&lt;!--/email_off--&gt;</description></rss>",
       ""},
      {"<a><!--email_off-->jo@b.co<!--/email_off--></a>", "<a><!--email_off-->#######<!--/email_off--></a>",
       "jo@b.co: XML text\n"},
      // Across a CDATA section and the text after it: left.
      {"<rss><description><![CDATA[jo@]]>b.co</description></rss>",
       "<rss><description><![CDATA[jo@]]>b.co</description></rss>", "jo@b.co: text\n"},
      // A description that holds elements, or outside RSS, is XML text.
      {"<rss><description>jo@b.co<br/></description></rss>", "<rss><description>#######<br/></description></rss>",
       "jo@b.co: XML text\n"},
      {"<rss><description><p>jo@b.co</p></description></rss>", "<rss><description><p>#######</p></description></rss>",
       "jo@b.co: XML text\n"},
      {"<urlset><description>jo@b.co</description></urlset>", "<urlset><description>#######</description></urlset>",
       "jo@b.co: XML text\n"},
      // Atom: type="html" is HTML, "xhtml" and "text" are XML text.
      {"<feed xmlns='http://www.w3.org/2005/Atom'><content type='html'>jo@b.co</content>"
       "<summary type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>x@b.co</div></summary>"
       "<title>y@b.co</title><email>z@b.co</email><rights type='xhtml'>w@b.co</rights></feed>",
       "<feed xmlns='http://www.w3.org/2005/Atom'><content type='html'>%%%&lt;!----&gt;%%%%</content>"
       "<summary type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>######</div></summary>"
       "<title>######</title><email>######</email><rights type='xhtml'>######</rights></feed>",
       "jo@b.co: text\nx@b.co: XML text\ny@b.co: XML text\nz@b.co: XML text\nw@b.co: XML text\n"},
      {"<a:feed xmlns:a='http://www.w3.org/2005/Atom'><a:title type='html'>jo@b.co</a:title></a:feed>",
       "<a:feed xmlns:a='http://www.w3.org/2005/Atom'><a:title type='html'>%%%&lt;!----&gt;%%%%</a:title></a:feed>",
       "jo@b.co: text\n"},
  };
  for (const auto& c : cases) {
    // This form puts filler in HTML text; plain XML text gets references alone, as a comment there
    // would be markup of the XML itself.
    const XmlFileReading reading = find_xml_file_addresses(c.file, TextForm::filler_after_at_sign);
    // A document that was not read would still have findings, those of a text file, so this is
    // checked first to make later mismatches easy to explain.
    EXPECT_EQ(reading.not_read, "") << c.file;
    const std::string once = rewritten(c.file, reading);
    EXPECT_EQ(marked(once), c.rewritten) << c.file;
    EXPECT_EQ(reported(reading), c.reported) << c.file;
    // A second run changes nothing, and reports only what cannot be hidden.
    const XmlFileReading again = find_xml_file_addresses(once, TextForm::filler_after_at_sign);
    EXPECT_EQ(again.not_read, "") << once;
    // Compared without marked(), so even a newly drawn filler comment would fail.
    EXPECT_EQ(rewritten(once, again), once);
    // Findings may remain, for instance an address in a CDATA section outside HTML, but none may
    // be marked for rewriting.
    for (const Finding& finding : again.findings) EXPECT_FALSE(finding.changed) << once;
  }
}

// The root's namespace counts for Atom: a bare "feed" is no feed, while "rss" needs no namespace.
TEST(XmlFile, Feeds) {
  const struct {
    std::string_view file;
    bool feed;
  } cases[] = {
      {"<rss version='2.0'/>", true},
      {"<feed xmlns='http://www.w3.org/2005/Atom'/>", true},
      {"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>", true},
      {"<feed/>", false},
      {"<urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'/>", false},
      {"<html xmlns='http://www.w3.org/1999/xhtml'/>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_xml_file_addresses(c.file, TextForm::filler_after_at_sign).feed, c.feed) << c.file;
  }
}

TEST(XmlFile, DocumentsNotRead) {
  const struct {
    std::string_view file, not_read;
  } cases[] = {
      {"<a>jo@b.co &c;</a>", "entity c not known"},
      {"<a>jo@b.co</b>", "not well-formed XML: end tag b where a is open at line 1, column 11"},
      {"<a>\r\n\rjo@b.co</b>", "not well-formed XML: end tag b where a is open at line 3, column 8"},
      {"<?xml version='1.0' encoding='windows-1252'?><a>jo@b.co</a>", "XML in windows-1252, not read"},
      {"<!DOCTYPE a [<!ENTITY me 'x'>]><a>jo@b.co</a>", "entity me not known"},
  };
  for (const auto& c : cases) {
    const XmlFileReading reading = find_xml_file_addresses(c.file, TextForm::filler_after_at_sign);
    EXPECT_EQ(reading.not_read, c.not_read) << c.file;
    // The address is still reported, under the place of a plain text file, so an unreadable
    // document does not pass as one without addresses.
    EXPECT_EQ(reported(reading), "jo@b.co: text file\n") << c.file;
    // Nothing may be changed in a document whose structure is not known, so the writer has to
    // return the input as it was.
    EXPECT_EQ(rewritten(c.file, reading), c.file);
  }
}

}  // namespace
