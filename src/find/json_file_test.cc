#include "json_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rewrite.h"

namespace {

// What veilmark-page makes of a JSON file: its rewrite, or its report.
std::string written(std::string_view file, bool check = false) {
  PageOptions options;
  options.kind = FileKind::json;
  const PageRewrite rewrite = rewrite_page(file, options);
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  if (check) {
    rewrite.write_report("a.json", out);
  } else {
    rewrite.write(out);
  }
  std::fclose(out);
  std::string result(buffer, size);
  std::free(buffer);
  return result;
}

// Each string's address written as \u escapes, whatever its chars were:
// escapes of either case, "\n" and the like, UTF-8, and characters beyond
// the Basic Multilingual Plane as surrogate pairs; the rest stays byte for
// byte.
TEST(JsonFile, EachAddressCharacterAnEscape) {
  const struct {
    std::string_view file, rewritten;
  } cases[] = {
      {R"({"email": "jo@b.io", "n": 1})", R"({"email": "\u006a\u006f\u0040\u0062\u002e\u0069\u006f", "n": 1})"},
      {R"(["Write to jo@b.io."])", R"(["Write to \u006a\u006f\u0040\u0062\u002e\u0069\u006f."])"},
      // A member's name is a string too.
      {R"({"jo@b.io": true})", R"({"\u006a\u006f\u0040\u0062\u002e\u0069\u006f": true})"},
      // Escapes already there are written again in the one form.
      {R"(["\u006A\u006F\u0040b.io"])", R"(["\u006a\u006f\u0040\u0062\u002e\u0069\u006f"])"},
      // The regular expression over the bytes reads "njo@b.io" in "\njo",
      // which holds the address decoded: the "\n" is none of it.
      {R"(["a\njo@b.io"])", R"(["a\n\u006a\u006f\u0040\u0062\u002e\u0069\u006f"])"},
      // Where the decoded text holds none, the escape that the expression
      // reads into is written again: "\u0040" before "x" reads "u0040x".
      {R"(["\u0040x@y.io"])", R"(["\u0040\u0078\u0040\u0079\u002e\u0069\u006f"])"},
      {"[\"j\xC3\xB6@b.io\"]", R"(["\u006a\u00f6\u0040\u0062\u002e\u0069\u006f"])"},
      {"[\"j\xF0\xA0\x80\x8B@b.io\"]", R"(["\u006a\ud840\udc0b\u0040\u0062\u002e\u0069\u006f"])"},
      // A lone surrogate is no character of an address, and stays.
      {R"(["\ud800jo@b.io"])", R"(["\ud800\u006a\u006f\u0040\u0062\u002e\u0069\u006f"])"},
      // The byte order mark stays; numbers and other strings too.
      {"\xEF\xBB\xBF{\"a\": \"x\", \"b\": [1e5, \"jo@b.io\"]}",
       "\xEF\xBB\xBF{\"a\": \"x\", \"b\": [1e5, \"\\u006a\\u006f\\u0040\\u0062\\u002e\\u0069\\u006f\"]}"},
      // No address, nothing changed.
      {R"({"@context": "https://schema.org", "@type": "Person"})",
       R"({"@context": "https://schema.org", "@type": "Person"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.file), c.rewritten) << c.file;
    // A second run finds the address, and changes nothing.
    EXPECT_EQ(written(c.rewritten), c.rewritten) << c.file;
    EXPECT_EQ(written(c.rewritten, true), "") << c.file;
  }
}

TEST(JsonFile, EscapesChangeOnlyWhatIsNotYetThem) {
  EXPECT_FALSE(json_escapes_change(R"(\u006a\u0040\ud83d\ude00)"));
  EXPECT_FALSE(json_escapes_change(R"(\udc00)"));
  EXPECT_TRUE(json_escapes_change(R"(\u006A)"));
  EXPECT_TRUE(json_escapes_change(R"(\u006a@)"));
  EXPECT_TRUE(json_escapes_change(R"(\/)"));
  EXPECT_TRUE(json_escapes_change("\xF0\x9F\x98\x80"));
}

// An address escaped in part is reported, and one escaped whole is not.
TEST(JsonFile, Report) {
  EXPECT_EQ(written("{\n  \"a\": \"jo@b.io\",\n  \"b\": \"x\\u0040y.org\"\n}", true),
            "a.json:2:9: jo@b.io: JSON string\na.json:3:9: x@y.org: JSON string\n");
}

// A file that is no JSON text is read as a text file, and not changed;
// why, with the line and column of the fault.
TEST(JsonFile, NotJson) {
  const struct {
    std::string_view file, not_read;
  } cases[] = {
      {"{\n  \"a\": \"jo@b.io\",\n  \"b\" 1\n}", "not valid JSON: expected ':' at line 3, column 7"},
      {"{\"a\": 'jo@b.io'}", "not valid JSON: expected a value at line 1, column 7"},
      {"[\"jo@b.io\"]\r\n[]", "not valid JSON: text after the value at line 2, column 1"},
      {"[\"jo@b.io\", \"\xFF\"]", "not valid JSON: bytes that are not UTF-8 at line 1, column 14"},
      {"\r\r[\"jo@b.io\", NaN]", "not valid JSON: expected a value at line 3, column 13"},
  };
  for (const auto& c : cases) {
    std::string not_read;
    const std::vector<Finding> findings = find_json_file_addresses(c.file, &not_read);
    EXPECT_EQ(not_read, c.not_read) << c.file;
    ASSERT_EQ(findings.size(), 1u) << c.file;
    EXPECT_EQ(findings[0].place, Place::text_file);
    EXPECT_TRUE(findings[0].plain);
    EXPECT_FALSE(findings[0].changed);
    EXPECT_EQ(written(c.file), c.file);
  }
}

}  // namespace
