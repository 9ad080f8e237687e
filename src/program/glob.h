// The patterns of --exclude and of veilmark.json's "exclude", matched
// against a file's path below the folder operand ("blog/2024/a.html"),
// folders split by "/" on every system: "*" any run of characters but "/",
// "?" one character, "[a-z]" and "[!a-z]" (or "[^a-z]") one character of a
// class or not of it, "\" the next character as it is, and "**" alone
// between slashes any number of whole folders, none included:
// "**/drafts/**" matches "drafts", "drafts/a.html" and "blog/drafts/b/c.html";
// "**/*.map" matches "app.js.map" and "js/app.js.map".
#ifndef VEILMARK_PAGE_GLOB_H_
#define VEILMARK_PAGE_GLOB_H_

#include <string>
#include <string_view>
#include <vector>

class Glob {
 public:
  // False with *error saying what is wrong: an empty pattern, a "[" that is
  // not closed, a "\" at its end.
  static bool parse(std::string_view pattern, Glob* glob, std::string* error);

  // In time bounded by the pattern's length times the path's: each "*"
  // (and "**") takes up the matching again only from the last one, so no
  // pattern makes it try the ways to split the path one by one.
  bool matches(std::string_view path) const;

 private:
  struct Atom {
    enum Kind { character, any_character, any_run, character_class } kind = character;
    char32_t c = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // of a class, inclusive
  };
  struct Segment {
    bool any_folders = false;  // "**"
    std::vector<Atom> atoms;
  };

  static bool read_class(std::u32string_view part, std::size_t* i, Atom* atom);

  std::vector<Segment> segments_;
};

#endif  // VEILMARK_PAGE_GLOB_H_
