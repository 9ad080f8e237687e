// What the module's page calls (page_exports.cc) and the plug-ins' site
// call (program_exports.cc) share: the options their flags ask for, and
// what a rewritten page still shows.
#ifndef VEILMARK_WASM_PAGE_CALLS_H_
#define VEILMARK_WASM_PAGE_CALLS_H_

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "find/rewrite.h"
#include "program/sniff.h"

// Bits of the calls' flags.
constexpr std::uint32_t references_only = 1;  // no filler comment anywhere

// The words that the package's API names the kinds of file by, in the
// order of FileKind.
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

inline std::string unknown_kind(const char* word) {
  return std::string("unknown kind '") + word + "': page, xml, json, script or text";
}

inline PageOptions page_options(std::uint32_t flags, std::uint32_t seed) {
  PageOptions options;
  options.form = (flags & references_only) != 0 ? TextForm::references_only : TextForm::filler_after_at_sign;
  options.seed = seed;
  return options;
}

// Why a page handed over by JavaScript is refused, in veilmark-page's words,
// as standard input's: only for an encoding the tool cannot read.
inline std::string why_refused_page(std::string_view page) {
  FileKind kind;
  return why_refused("-", page, &kind);
}

// Only the findings that stand in plain form: in a page that is rewritten
// already, those that could not be hidden.
inline void keep_plain(std::vector<Finding>& findings) {
  std::erase_if(findings, [](const Finding& finding) { return !finding.plain; });
}

#endif  // VEILMARK_WASM_PAGE_CALLS_H_
