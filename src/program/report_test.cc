#include "report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A JSON string holds UTF-8 alone and no raw control character: a name's
// newline cannot end a line of the report, and a byte of another encoding
// becomes U+FFFD rather than a document that no parser takes.
TEST(ReportTest, JsonStrings) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"site/a.html", "\"site/a.html\""},
      {"q\"uote\\d.html", "\"q\\\"uote\\\\d.html\""},
      {"new\nline\r\t\x1b\x7f.html", "\"new\\u000aline\\u000d\\u0009\\u001b\\u007f.html\""},
      {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
      {"ren\xe9.html", "\"ren\xef\xbf\xbd.html\""},
      {"\xe2\x82 cut", "\"\xef\xbf\xbd\xef\xbf\xbd cut\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// "%" is escaped too, or a name's own "%0A" would be read back as a
// newline.
TEST(ReportTest, WorkflowEscapes) {
  EXPECT_EQ(workflow_data("50% of a,b: c\r\nd"), "50%25 of a,b: c%0D%0Ad");
  EXPECT_EQ(workflow_property("50% of a,b: c\r\nd"), "50%25 of a%2Cb%3A c%0D%0Ad");
  EXPECT_EQ(workflow_property("%0A"), "%250A");
}

}  // namespace
