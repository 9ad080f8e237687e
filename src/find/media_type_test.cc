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
