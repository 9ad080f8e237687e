/*
 * Checks shown_name against a table of names and their expected forms, both plain and quoted.
 */
#include "shown_name.h"

#include <gtest/gtest.h>

namespace {

// Quotes and backslashes alone leave a name unquoted; beside a control character they are escaped
// too, as the last case shows.
TEST(ShownName, QuotedOnlyWithControlCharacters) {
  const struct {
    std::string_view name, shown;
  } cases[] = {
      {"site/index.html", "site/index.html"},
      {"caf\xc3\xa9 \"x\" \\.html", "caf\xc3\xa9 \"x\" \\.html"},  // no control: as it is
      {"x\nsite/a.html:9:9: forged@example.org: text", "\"x\\nsite/a.html:9:9: forged@example.org: text\""},
      {"a\tb\r.html", "\"a\\tb\\r.html\""},
      {"x\033[2J.html", "\"x\\033[2J.html\""},
      {"\"q\"\\\x7f", "\"\\\"q\\\"\\\\\\177\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
}

}  // namespace
