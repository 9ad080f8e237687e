#include "media_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/keyed_seed.h"

namespace {

struct TypeCase {
  std::string_view content_type;
  std::optional<FileKind> kind;
};

TEST(MediaTypeTest, KindOfEachType) {
  const TypeCase cases[] = {
      {"text/html", FileKind::page},
      {"Text/HTML ; charset=UTF-8", FileKind::page},
      {" text/html\t", FileKind::page},
      {"text/htmlx", std::nullopt},
      {"application/rss+xml", FileKind::xml},
      {"application/atom+xml; charset=utf-8", FileKind::xml},
      {"application/xhtml+xml", FileKind::xml},
      {"text/xml", FileKind::xml},
      {"image/svg+xml", std::nullopt},  // an image, not text a browser shows as text
      {"application/json", FileKind::json},
      {"application/ld+json", FileKind::json},
      {"application/manifest+json", FileKind::json},
      {"text/json", FileKind::json},
      {"text/javascript", FileKind::script},
      {"application/x-javascript", FileKind::script},
      {"text/plain", std::nullopt},
      {"text/css", std::nullopt},
      {"", std::nullopt},
      {"/json", std::nullopt},
      {"application/octet-stream", std::nullopt},
  };
  for (const TypeCase& test : cases) {
    EXPECT_EQ(kind_of_media_type(test.content_type), test.kind) << test.content_type;
  }
}

TEST(MediaTypeTest, EssenceDropsParametersAndCase) {
  EXPECT_EQ(essence_of_media_type("Text/HTML ; charset=UTF-8"), "text/html");
  EXPECT_EQ(essence_of_media_type("application/json"), "application/json");
}

struct CharsetCase {
  std::string_view content_type;
  std::string_view charset;
};

TEST(MediaTypeTest, CharsetAsBrowsersReadTheParameters) {
  const CharsetCase cases[] = {
      {"text/html; charset=iso-8859-1", "iso-8859-1"},
      {" Text/HTML;CHARSET=Shift_JIS ", "Shift_JIS"},  // the name in any case, the value as sent
      {"text/html; charset=\"windows-1251\"", "windows-1251"},
      {"text/html; charset=\"win\\dows-1251\" ; x=1", "windows-1251"},    // a backslash quotes what follows
      {"text/html; charset=\"koi8-r", "koi8-r"},                          // a quote left open ends with the value
      {"text/html; title=\"a\" charset=koi8-r; charset=utf-8", "utf-8"},  // after the closing quote, up to ';'
      {"text/html; charset=koi8-r \t; x=1", "koi8-r"},
      {"text/html; charset=koi8-r; charset=utf-8", "koi8-r"},  // the first one
      {"text/html; charset=; charset=utf-8", "utf-8"},         // an empty value is no parameter
      {"text/html; charset=\"\"; charset=utf-8", ""},          // an empty quoted one is
      {"text/html; charset; charset=koi8-r", "koi8-r"},
      {"text/html; title=\"a;charset=koi8-r\"; charset=utf-8", "utf-8"},  // inside another's quotes
      {"text/html; xcharset=koi8-r", ""},
      {"text/html; charset =koi8-r", ""},  // "charset " is not the name
      {"text/html; charset=koi\x01-8r", ""},
      {"text/html", ""},
      {"charset=utf-8", ""},               // no type
      {"text/ ; charset=utf-8", ""},       // no subtype
      {"text html/x; charset=utf-8", ""},  // a type that is no token
      {"", ""},
  };
  for (const CharsetCase& test : cases) {
    EXPECT_EQ(charset_of_media_type(test.content_type), test.charset) << test.content_type;
  }
}

// FNV-1a's published values: the hosts that draw a page's seed from its
// URL agree only if each computes this same function.
TEST(KeyedSeedTest, FoldsFnv1aOfKeyZeroAndUrl) {
  constexpr std::uint64_t of_zero_byte = 0xaf63bd4c8601b7dfu;  // FNV-1a 64 of "\0"
  EXPECT_EQ(keyed_seed("", ""), static_cast<std::uint32_t>(of_zero_byte ^ (of_zero_byte >> 32)));
  EXPECT_NE(keyed_seed("ab", "c"), keyed_seed("a", "bc"));
  EXPECT_NE(keyed_seed("key", "/a.html"), keyed_seed("key", "/b.html"));
  EXPECT_NE(keyed_seed("one", "/a.html"), keyed_seed("two", "/a.html"));
}

}  // namespace
