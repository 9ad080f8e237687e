#include "site.h"

#include <gtest/gtest.h>

namespace {

// What the walk of a site reads: pages by *.html and *.htm alone, the
// other kinds by their names, and nothing for a name that it does not know.
TEST(SiteTest, KindsThatTheWalkReads) {
  struct Case {
    const char* name;
    std::optional<FileKind> kind;
  } cases[] = {
      {"index.html", FileKind::page},       {"a/b/PAGE.HTM", FileKind::page},    {"feed.xml", FileKind::xml},
      {"index.rss", FileKind::xml},         {"a.atom", FileKind::xml},           {"p.xhtml", FileKind::xml},
      {"data.json", FileKind::json},        {"m.webmanifest", FileKind::json},   {"app.js.map", FileKind::json},
      {"app.mjs", FileKind::script},        {"humans.txt", FileKind::text},      {"index.rst.txt", FileKind::text},
      {"style.css", FileKind::text},        {"photo.png", std::nullopt},        {"a.woff2", std::nullopt},
      {"index.php", std::nullopt},          {"README", std::nullopt},           {"page.html.bak", std::nullopt},
      {"site.zip", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(site_kind(c.name), c.kind) << c.name;
}

}  // namespace
