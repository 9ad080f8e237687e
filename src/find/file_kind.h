// The kinds of file that a site publishes and veilmark-page reads, each by
// its own syntax.
#ifndef VEILMARK_FILE_KIND_H_
#define VEILMARK_FILE_KIND_H_

#include <cstddef>
#include <iterator>
#include <string_view>

enum class FileKind {
  page,    // HTML
  xml,     // an XML document: a feed, a sitemap, XHTML
  json,    // a JSON document: data, a web app manifest, JSON-LD
  script,  // JavaScript, classic or module
  text,    // any other text, whose addresses no rewrite can hide
};


// The words that the hosts' APIs (the npm package's, the C library's) name
// the kinds of file by, in the order of FileKind.
constexpr const char* kind_words[] = {"page", "xml", "json", "script", "text"};
static_assert(std::size(kind_words) == static_cast<std::size_t>(FileKind::text) + 1, "a word for each kind");

inline const char* kind_word(FileKind kind) { return kind_words[static_cast<int>(kind)]; }

// The kind that the word (null for a page) names; false for a word that
// names none.
inline bool kind_of_word(const char* word, FileKind* kind) {
  *kind = FileKind::page;
  if (word == nullptr) return true;
  for (int i = 0; i < static_cast<int>(std::size(kind_words)); ++i) {
    if (std::string_view(word) == kind_words[i]) {
      *kind = static_cast<FileKind>(i);
      return true;
    }
  }
  return false;
}

#endif  // VEILMARK_FILE_KIND_H_
