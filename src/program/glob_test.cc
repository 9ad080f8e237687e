/*
 * Checks Glob by parsing patterns and matching them against paths, by feeding it malformed
 * patterns whose exact message is expected, and by running long repeated patterns on long
 * subjects. The first two tests walk tables, so a new case is one more row, and a failure prints
 * the pattern it came from. Messages are compared whole, so rewording one in Glob::parse means
 * changing it here too.
 */
#include "glob.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A pattern that does not parse is reported, but EXPECT_TRUE goes on, so the match then runs on
// the segments stored before the error.
bool matches(const char* pattern, const char* path) {
  Glob glob;
  std::string error;
  EXPECT_TRUE(Glob::parse(pattern, &glob, &error)) << pattern << ": " << error;
  return glob.matches(path);
}

TEST(GlobTest, Matches) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  // In "a*b*c" on "aXbYbZc", the first "*" stays at "X" and the second grows over "YbZ" until "c"
  // fits.
  const Case cases[] = {
      {"a.html", "a.html", true},
      {"a.html", "b/a.html", false},
      {"*.html", "a.html", true},
      {"*.html", "blog/a.html", false},  // "*" does not cross "/"
      {"*", "", true},
      {"blog/*", "blog/a.html", true},
      {"blog/*", "blog/2024/a.html", false},
      {"blog/*/a.html", "blog/2024/a.html", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"?.html", "a.html", true},
      {"?.html", "ab.html", false},
      {"?.html", "\xc3\xa9.html", true},  // one character, two bytes
      {"?", "/", false},
      {"[ab].html", "b.html", true},
      {"[ab].html", "c.html", false},
      {"[!ab].html", "c.html", true},
      {"[^ab].html", "a.html", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[-a]", "-", true},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[\xc3\xa9]", "\xc3\xa9", true},
      {"**", "a/b/c.html", true},
      {"**/*.map", "app.js.map", true},
      {"**/*.map", "js/deep/app.js.map", true},
      {"**/*.map", "js/app.js", false},
      {"**/drafts/**", "drafts", true},
      {"**/drafts/**", "blog/drafts/a.html", true},
      {"**/drafts/**", "blog/drafts/x/y/a.html", true},
      {"**/drafts/**", "blog/drafts-old/a.html", false},
      {"blog/**/a.html", "blog/a.html", true},
      {"blog/**/a.html", "blog/x/y/a.html", true},
      {"blog/**/a.html", "blogs/a.html", false},
      {"**/a/**/b", "x/a/y/a/b", true},
      {"**/a/**/b", "x/a/y/a/c", false},
      {"a**b", "aXb", true},  // "**" inside a name is "*"
      {"a**b", "a/b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(GlobTest, BadPatterns) {
  struct Case {
    const char* pattern;
    const char* error;
  };
  // In "[]" and "[!]" the "]" comes first, so it is a member of the class and nothing is left to
  // close it.
  const Case cases[] = {
      {"", "an empty pattern"},
      {"[ab", "a '[' that is not closed"},
      {"a/[", "a '[' that is not closed"},
      {"[]", "a '[' that is not closed"},
      {"[!]", "a '[' that is not closed"},
      {"a\\", "a '\\' at the end"},
  };
  for (const Case& c : cases) {
    Glob glob;
    std::string error;
    EXPECT_FALSE(Glob::parse(c.pattern, &glob, &error)) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

// A pattern that would make a backtracking matcher try the ways to split
// the path one by one (2^30 and more) is matched as fast as any.
TEST(GlobTest, NoPatternMakesItBacktrack) {
  const std::string stars = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  std::string folders;
  for (int i = 0; i < 30; ++i) folders += "**/a/";
  folders += "b";
  std::string name(5000, 'a'), path;
  for (int i = 0; i < 2000; ++i) path += "a/";
  for (const auto& [pattern, subject] : {std::pair{stars, name}, std::pair{folders, path}}) {
    Glob glob;
    std::string error;
    ASSERT_TRUE(Glob::parse(pattern, &glob, &error));
    // The path ends in "/", so its last name is empty and the final "b" finds nothing; with "b"
    // appended, that last name is "b" and the pattern fits.
    EXPECT_FALSE(glob.matches(subject));
    EXPECT_TRUE(glob.matches(subject + "b"));
  }
}

}  // namespace
