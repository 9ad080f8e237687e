#include "allowed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rewrite.h"

namespace {

std::string written(const PageRewrite& rewrite, bool report) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (report) {
    rewrite.write_report("f", out);
  } else {
    rewrite.write(out);
  }
  std::fclose(out);
  std::string bytes(text, size);
  std::free(text);
  return bytes;
}

TEST(AllowedTest, DomainInAnyCaseLocalPartAsWritten) {
  AllowedAddresses allowed;
  allowed.add("Press@Example.ORG");
  EXPECT_TRUE(allowed.allows("Press@example.org"));
  EXPECT_TRUE(allowed.allows("Press@EXAMPLE.org"));
  EXPECT_FALSE(allowed.allows("press@example.org"));
  EXPECT_FALSE(allowed.allows("Press@example.org.evil"));
  allowed.add("\"a@b\"@example.org");  // the last "@" splits
  EXPECT_TRUE(allowed.allows("\"a@b\"@EXAMPLE.org"));
  EXPECT_FALSE(allowed.allows("\"a@B\"@example.org"));
}

// Each kind of file with an allowed address beside others: the allowed one
// stays as it stood and is not reported, the others are hidden, and a
// second run on the output changes nothing and reports nothing.
TEST(AllowedTest, LeftAsTheyStandAndTheRewriteReadsBack) {
  struct Case {
    FileKind kind;
    std::string file;
    std::string kept;  // where the allowed address stands in the output
  };
  const Case cases[] = {
      {FileKind::page, "<p>x@a.org_b@c.org</p>", "_b@c.org"},
      {FileKind::page, "<p>x@a.org, b@c.org, y@d.org</p>", ", b@c.org, "},
      {FileKind::page, "<p>b@c.org.x@a.org</p>", ""},
      {FileKind::page, "<p>b@C.org</p><p>b@c.org</p>", "<p>b@C.org</p><p>b@c.org</p>"},
      {FileKind::page, "<a href='mailto:b@c.org?subject=Hi'>b@c.org</a>", "<a href='mailto:b@c.org?subject=Hi'>b@c.org</a>"},
      {FileKind::page, "<a href='mailto:b@c.org?cc=x@a.org'>x</a>", ""},
      {FileKind::page, "<a href='mailto:x@a.org?cc=b@c.org'>x</a>", ""},
      {FileKind::page, "<script type='application/ld+json'>{\"email\": \"b@c.org\", \"x\": \"x@a.org\"}</script>",
       "\"b@c.org\""},
      {FileKind::json, "{\"email\": \"b@c.org\", \"x\": \"x@a.org\"}", "\"b@c.org\""},
      {FileKind::script, "const a = 'b@c.org', b = `x@a.org`;", "'b@c.org'"},
      {FileKind::xml, "<rss version='2.0'><channel><managingEditor>b@c.org</managingEditor>"
                      "<description>&lt;p&gt;x@a.org_b@c.org&lt;/p&gt;</description></channel></rss>",
       "<managingEditor>b@c.org</managingEditor>"},
      {FileKind::text, "b@c.org\n", "b@c.org\n"},
  };
  AllowedAddresses allowed;
  allowed.add("b@c.org");
  allowed.add("_b@c.org");
  for (const Case& c : cases) {
    PageOptions options;
    options.kind = c.kind;
    options.allowed = &allowed;
    options.seed = 5;
    const PageRewrite once = rewrite_page(c.file, options);
    const std::string output = written(once, false);
    EXPECT_EQ(output.find("x@a.org"), std::string::npos) << c.file;
    EXPECT_NE(output.find(c.kept), std::string::npos) << c.file << "\n" << output;
    EXPECT_EQ(written(once, true).find("b@c.org"), std::string::npos) << c.file;
    options.seed = 6;
    const PageRewrite twice = rewrite_page(output, options);
    EXPECT_FALSE(twice.changed()) << c.file << "\n" << output;
    EXPECT_EQ(written(twice, true), "") << c.file << "\n" << output;
  }
}

// A mailto: link hidden whole for the address in it that is not allowed is
// named by that one, and the allowed one not at all.
TEST(AllowedTest, LinkNamedByItsAddressNotAllowed) {
  AllowedAddresses allowed;
  allowed.add("b@c.org");
  PageOptions options;
  options.allowed = &allowed;
  const PageRewrite rewrite = rewrite_page("<a href='mailto:b@c.org?cc=x@a.org'>x</a>", options);
  EXPECT_EQ(written(rewrite, true), "f:1:17: x@a.org: mailto link\n");
}

}  // namespace
