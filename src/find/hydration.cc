#include "hydration.h"

#include <array>
#include <cstddef>

namespace {

// The roots that frameworks render into and hydrate: Next.js's pages
// router, Gatsby, Nuxt and Docusaurus by the id of their root element;
// Vue's server rendering marks its root element with data-server-rendered
// (Vue 2, Nuxt 2) and its mount point with data-v-app (Vue 3, in a page
// saved after it ran).
constexpr CountedAttribute root_attributes[] = {
    {"id", "__next"},       {"id", "___gatsby"},          {"id", "__nuxt"},
    {"id", "__docusaurus"}, {"data-server-rendered", ""}, {"data-v-app", ""},
};

// What the page's own text says, each a word that only the framework
// writes.  Found among the words that begin with "__": a mark of the whole
// document, a root's id, or a payload whose framework hydrates a root
// that the page may have renamed (Nuxt's rootId), which stands for the
// whole document unless a root's mark is there too.
enum class Mark { none, whole_document, root, payload };

struct Word {
  std::string_view word;
  Mark mark;
};

constexpr Word underscore_words[] = {
    {"__next_f", Mark::whole_document},          // self.__next_f.push(...): the app router's payload
    {"__sveltekit_", Mark::whole_document},      // the start script's global: kit.start hydrates it all
    {"__remixContext", Mark::whole_document},    // Remix hydrates the document
    {"__reactRouterContext", Mark::whole_document},  // and React Router, which Remix became
    {"__NEXT_DATA__", Mark::payload},            // the pages router's props
    {"__NUXT", Mark::payload},                   // window.__NUXT__, __NUXT_DATA__
    {"__next", Mark::root},
    {"___gatsby", Mark::root},
    {"__nuxt", Mark::root},
    {"__docusaurus", Mark::root},
};

Mark mark_at(std::string_view rest) {
  for (const Word& word : underscore_words) {
    if (rest.starts_with(word.word)) return word.mark;
  }
  return Mark::none;
}

// Whether the page holds the word, found as Horspool's search skips through
// it by the byte under the word's last: most pages hold no
// "data-server-rendered", and most of their bytes are looked at not at all.
bool holds(std::string_view page, std::string_view word) {
  std::array<std::size_t, 256> skip;
  skip.fill(word.size());
  for (std::size_t i = 0; i + 1 < word.size(); ++i) skip[static_cast<unsigned char>(word[i])] = word.size() - 1 - i;
  for (std::size_t at = 0; at + word.size() <= page.size();
       at += skip[static_cast<unsigned char>(page[at + word.size() - 1])]) {
    if (page.substr(at, word.size()) == word) return true;
  }
  return false;
}

}  // namespace

// Each "__" is looked at ("___gatsby" holds two); a page holds few.  The roots are counted
// by the tree builder where their attributes stand in a tag, so a word in
// the page's text that names one costs a little time and changes nothing.
Hydration hydration_of(std::string_view page) {
  bool root = false, payload = false;
  for (std::size_t at = page.find("__"); at != std::string_view::npos; at = page.find("__", at + 1)) {
    switch (mark_at(page.substr(at))) {
      case Mark::whole_document: return {true, {}};
      case Mark::root: root = true; break;
      case Mark::payload: payload = true; break;
      case Mark::none: break;
    }
  }
  root = root || holds(page, "data-server-rendered") || holds(page, "data-v-app");
  if (payload && !root) return {true, {}};
  if (root) return {false, root_attributes};
  return {};
}
