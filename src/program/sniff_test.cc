/*
 * Feeds hand-made names and contents to the three judgements a file passes through and compares
 * the exact words or kind that come back. The why_not_html tests vary either the name or the bytes
 * and keep the other harmless, so that each expected reason has a single source. The why_refused
 * cases then put encoding, standard input, name and content together, where their order decides
 * the answer. Contents with a zero byte need the sv suffix or an explicit length, as a plain
 * literal would end at that byte.
 */
#include "sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_view_literals;

TEST(SniffTest, PagesPass) {
  // 3 + 1442 = 1445 bytes fill the resource header, so the control byte is byte 1446 and must go
  // unseen.
  const std::string long_text_then_control = "<p>" + std::string(1442, 'x') + "\x01";
  for (std::string_view page : {""sv, "<!DOCTYPE html>\r\n<p>\xc3\xa9\tjane@example.org\f\x1b</p>"sv,
                                "\xef\xbb\xbf<p>BMW</p>"sv, "BM is a page too"sv, std::string_view(long_text_then_control)}) {
    EXPECT_EQ(why_not_html("site/index.html", page), "") << page;
  }
  // A name that is not a page's does not matter when nothing says what it is.
  EXPECT_EQ(why_not_html("README", "<p>x</p>"), "");
  EXPECT_EQ(why_not_html("page.php", "<p>x</p>"), "");
  // Only the last dot of the path counts, so a folder's ".js" is no extension of the page in it.
  EXPECT_EQ(why_not_html("archive.js/page.html", "<p>x</p>"), "");
  // The dot is the first character of the name, which makes this a name without an extension and
  // leaves the judgement to the content.
  EXPECT_EQ(why_not_html(".js", "<p>x</p>"), "");
}

TEST(SniffTest, BinaryDataBytesInTheResourceHeader) {
  // 3 + 1441 = 1444, so the control byte is byte 1445, the last one looked at. It also lies past
  // the last full group of eight, which ends at byte 1440, where the bytes are checked one by one.
  const std::string within = "<p>" + std::string(1441, 'x') + "\x1f";
  struct Case {
    std::string_view content;
    const char* reason;
  } cases[] = {
      {"<p>\0</p>"sv, "binary data at byte 4"},
      {"\x08"sv, "binary data at byte 1"},
      {"ab\x0b"sv, "binary data at byte 3"},
      {"ab\x0e"sv, "binary data at byte 3"},
      {"ab\x1a"sv, "binary data at byte 3"},
      {"ab\x1c"sv, "binary data at byte 3"},
      {within, "binary data at byte 1445"},
  };
  for (const Case& c : cases) EXPECT_EQ(why_not_html("page.html", c.content), c.reason);
}

TEST(SniffTest, Signatures) {
  // Signatures are tried before single bytes: the PNG case would otherwise be "binary data at byte
  // 7". The GIF89a and PDF cases hold no binary data byte, so only their signatures give them
  // away. The AVIF literal is split because the "f" after \x1c would be read as one more hex
  // digit.
  struct Case {
    std::string_view content;
    const char* reason;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "a PNG image"},
      {"GIF89a<p>jane@example.org</p>"sv, "a GIF image"},
      {"GIF87a"sv, "a GIF image"},
      {"\xff\xd8\xff\xe0"sv, "a JPEG image"},
      {"RIFF\x10\0\0\0WEBPVP8 "sv, "a WebP image"},
      {"\0\0\0\x1c" "ftypavif"sv, "an AVIF image"},
      {"wOF2\0\1"sv, "a WOFF2 font"},
      {"wOFF"sv, "a WOFF font"},
      {"OTTO"sv, "an OpenType font"},
      {"\0\1\0\0\0\x0e"sv, "a TrueType font"},
      {"PK\x03\x04"sv, "a ZIP archive"},
      {"\x1f\x8b\x08\0"sv, "a gzip file"},
      {"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj <</Author (jane@example.org)>>"sv, "a PDF document"},
      {"\0asm\1\0\0\0"sv, "a WebAssembly module"},
  };
  for (const Case& c : cases) EXPECT_EQ(why_not_html("page.html", c.content), c.reason) << c.content;
}

TEST(SniffTest, NamesOfOtherFiles) {
  for (const char* name : {"app.js", "app.MJS", "x.cjs", "site.css", "data.json", "humans.txt", "README.md",
                           "sitemap.xml", "logo.svg", "app.js.map", "photo.PNG", "a/b.c/photo.jpeg", "font.woff2",
                           "C:\\site\\doc.pdf", "page.wasm"}) {
    std::string name_text = name;
    std::string extension = name_text.substr(name_text.rfind('.'));
    // std::tolower is undefined for negative values, hence the cast. The reason quotes the
    // extension table, so "app.MJS" is reported as ".mjs".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(why_not_html(name, "<p>jane@example.org</p>"), "its name ends in " + extension) << name;
  }
}

TEST(SniffTest, WhyRefused) {
  const std::string utf16 = std::string("\xff\xfe<\0p\0>\0", 8);
  // "app.js" passes here although why_not_html would refuse its name: its kind is script, and only
  // its content is judged. "photo.png" has no kind, stays a page and is refused by name. Wide
  // encodings are refused even for "-", since that check comes first.
  struct Case {
    std::string_view name, page;
    const char* why;
  } cases[] = {
      {"page.html", "<p>a@b.org</p>", ""},
      {"-", "\x89PNG\r\n\x1a\n\0\0", ""},
      {"-", "<p>\0</p>"sv, ""},
      {"app.js", "<p>a@b.org</p>", ""},
      {"photo.png", "<p>a@b.org</p>", "not an HTML page (its name ends in .png)"},
      {"data.json", "\x89PNG\r\n\x1a\n\0\0"sv, "not a JSON file (a PNG image)"},
      {"notes.txt", "ab\0"sv, "not a text file (binary data at byte 3)"},
      {"page.html", "<p>\0</p>"sv, "not an HTML page (binary data at byte 4)"},
      {"page.html", utf16, "UTF-16 page, left as it is"},
      {"-", utf16, "UTF-16 page, left as it is"},
      {"-", std::string_view("\0\0\xfe\xff", 4), "UTF-32 page, left as it is"},
      {"-", std::string_view("j\0@\0b\0.\0c\0o\0", 12), "UTF-16 page, left as it is"},
  };
  for (const Case& c : cases) {
    // It can start without a value, as why_refused sets it before anything else.
    FileKind kind;
    EXPECT_EQ(why_refused(c.name, c.page, &kind), c.why) << c.name << " " << c.page;
  }
}

TEST(SniffTest, KindByName) {
  struct Case {
    std::string_view name;
    std::optional<FileKind> kind;
  } cases[] = {
      {"index.html", FileKind::page},      {"index.php", FileKind::page},   {"README", FileKind::page},
      {"a.b/README", FileKind::page},      {"feed.XML", FileKind::xml},     {"index.rss", FileKind::xml},
      {"atom.atom", FileKind::xml},        {"p.xhtml", FileKind::xml},      {"search.json", FileKind::json},
      {"site.webmanifest", FileKind::json}, {"app.js.map", FileKind::json}, {"app.mjs", FileKind::script},
      {"_sources\\x.txt", FileKind::text}, {"README.md", FileKind::text}, {"logo.png", std::nullopt},
      {"font.woff2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_by_name(c.name), c.kind) << c.name;
}

}  // namespace
