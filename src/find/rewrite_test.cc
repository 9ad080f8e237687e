#include "rewrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string report(const PageRewrite& rewrite, std::size_t* lines) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  *lines = rewrite.write_report("d.json", out);
  std::fclose(out);
  std::string written(text, size);
  std::free(text);
  return written;
}

// A file that its syntax could not read is named first with the reason, a
// line of the report that --check counts, even with no address in it.
TEST(RewriteTest, ReportNamesAFileNotRead) {
  PageRewrite rewrite;
  rewrite.kind = FileKind::json;
  rewrite.page = "{\"a\": \"jo@example.org\",}\n";
  rewrite.not_read = "not valid JSON: a comma before } at line 1, column 24";
  rewrite.findings = {{7, 21, "jo@example.org", Place::text_file, true, false}};
  std::size_t lines;
  EXPECT_EQ(report(rewrite, &lines),
            "d.json: not valid JSON: a comma before } at line 1, column 24\n"
            "d.json:1:8: jo@example.org: text file\n");
  EXPECT_EQ(lines, 2u);
  rewrite.findings.clear();
  EXPECT_EQ(report(rewrite, &lines), "d.json: not valid JSON: a comma before } at line 1, column 24\n");
  EXPECT_EQ(lines, 1u);
  rewrite.not_read.clear();
  EXPECT_EQ(report(rewrite, &lines), "");
  EXPECT_EQ(lines, 0u);
}

}  // namespace
