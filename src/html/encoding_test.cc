/*
 * Checks the choice of a page's encoding at three levels: the lookup of a label, the prescan of
 * the page's first bytes for a declaration, and the ranking of those results against a byte order
 * mark, a given label and the validity of the bytes. The prescan and the ranking run from tables
 * of pages with their expected results, where an empty encoding means that none was declared. The
 * expectations don't stop a test, so one run reports every row that fails, along with its page.
 */
#include "encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(EncodingForLabel, AsTheEncodingStandardNamesThem) {
  EXPECT_EQ(encoding_for_label("utf-8"), "utf-8");
  // The lookup strips white space from the ends and lowers the case before it searches, so this is
  // looked up as "utf8".
  EXPECT_EQ(encoding_for_label(" UTF8\t"), "utf-8");
  for (const char* label : {"latin1", "ISO-8859-1", "us-ascii", "ascii", "cp1252", "windows-1252", "l1"}) {
    EXPECT_EQ(encoding_for_label(label), "windows-1252") << label;
  }
  EXPECT_EQ(encoding_for_label("Shift_JIS"), "shift_jis");
  // The binary search may stop at a neighbouring label; the equality check after it is what makes
  // an unknown label come out empty.
  EXPECT_EQ(encoding_for_label("utf-9"), "");
  // Only the ends are stripped: a space inside stays and matches no label.
  EXPECT_EQ(encoding_for_label("latin 1"), "");
  EXPECT_EQ(encoding_for_label(""), "");
}

// The HTML standard's "prescan a byte stream to determine its encoding",
// with its "get an attribute" and "extracting a character encoding from a
// meta element".
TEST(PrescanEncoding, AsTheStandardPrescans) {
  const struct {
    // Owns its bytes, since two rows are built by concatenation and a view of that temporary would
    // dangle. Those rows straddle the limit of 1,024 bytes: after 1,020 spaces only "<met" is left
    // to scan, while after 1,000 the tag of 21 bytes ends at 1,021.
    std::string page;
    std::string_view encoding;
  } cases[] = {
      {"<meta charset=latin1>", "windows-1252"},
      {"<META CHARSET='ISO-8859-1'>", "windows-1252"},
      {"<meta/charset=\"utf-8\">", "utf-8"},
      {"<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">", "windows-1252"},
      {"<meta content='text/html;charset = \"latin1\"' http-equiv='content-type'>", "windows-1252"},
      {"<meta content=\"text/html; charset=latin1\">", ""},  // no pragma
      {"<meta http-equiv=content-type content=\"charset\">", ""},
      {"<meta http-equiv=content-type content=\"charsetx charset=latin1\">", "windows-1252"},
      {"<meta charset=latin1 charset=utf-8>", "windows-1252"},  // the first of two counts
      {"<meta charset=nonsense><meta charset=latin1>", "windows-1252"},
      {"<meta charset=utf-16le>", "utf-8"},
      {"<meta charset=x-user-defined>", "windows-1252"},
      {"<meta charset=shift_jis>", "shift_jis"},
      {"<meta name=x content=y charset=latin1>", "windows-1252"},
      {"<meta\fcharset=latin1>", "windows-1252"},
      {"<metacharset=latin1>", ""},
      {"<!-- <meta charset=latin1> --><meta charset=utf-8>", "utf-8"},
      {"<!--><meta charset=latin1>", "windows-1252"},  // "<!-->" ends at once
      {"<p title='<meta charset=latin1>'><meta charset=utf-8>", "utf-8"},
      {"<!doctype html><?x <meta charset=latin1>?><meta charset=utf-8>", "utf-8"},  // "?>" ends it after the first ">"
      {"</p <meta charset=latin1>", ""},
      {"<meta charset=latin1", ""},  // the bytes end first
      {std::string(1020, ' ') + "<meta charset=latin1>", ""},
      {std::string(1000, ' ') + "<meta charset=latin1>", "windows-1252"},
      {"<p>no meta</p>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(prescan_encoding(c.page), c.encoding) << c.page;
}

// The first source that applies decides, so several rows also carry a later one that must lose.
// Validity is tested last: a stray \xe9 doesn't override a mark, a meta or a given label.
TEST(PageEncoding, MarkThenMetaThenGivenThenUtf8OrWindows1252) {
  const struct {
    std::string_view page, given, name;
    // Compared as well because the name alone is ambiguous: windows-1252 can come from a meta, a
    // given label or the fallback.
    EncodingSource source;
  } cases[] = {
      {"\xef\xbb\xbf<meta charset=latin1>", "latin1", "utf-8", EncodingSource::byte_order_mark},
      {"<meta charset=latin1>", "utf-8", "windows-1252", EncodingSource::meta},
      {"<p>", "ISO-8859-1", "windows-1252", EncodingSource::given},
      {"<p>", "", "utf-8", EncodingSource::default_utf8},
      // Not valid UTF-8, as a browser falls back: windows-1252, unless
      // something else says otherwise.
      {"<p>ren\xe9@example.fr", "", "windows-1252", EncodingSource::not_utf8},
      {"<p>caf\xc3\xa9 \xf0\x9f\x98\x80 0123456789abcdef \xc3", "", "windows-1252", EncodingSource::not_utf8},
      {"<p>caf\xc3\xa9 \xf0\x9f\x98\x80 0123456789abcdef", "", "utf-8", EncodingSource::default_utf8},
      {"<p>\xed\xa0\x80 a surrogate", "", "windows-1252", EncodingSource::not_utf8},
      {"<p>ren\xe9@example.fr", "shift_jis", "shift_jis", EncodingSource::given},
      {"<meta charset=utf-8><p>ren\xe9@example.fr", "", "utf-8", EncodingSource::meta},
      {"\xef\xbb\xbf<p>ren\xe9@example.fr", "", "utf-8", EncodingSource::byte_order_mark},
  };
  for (const auto& c : cases) {
    const PageEncoding found = page_encoding(c.page, c.given);
    EXPECT_EQ(found.name, c.name) << c.page;
    EXPECT_EQ(found.source, c.source) << c.page;
  }
}

}  // namespace
