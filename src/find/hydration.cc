#include "hydration.h"

#include <cstddef>

#include "core/ascii.h"

namespace {

// The roots that frameworks render into and hydrate.  Vue's server
// rendering marks its root element with data-server-rendered (Vue 2,
// Nuxt 2) and its mount point with data-v-app (Vue 3, in a page saved
// after it ran): counted on every page, since no word elsewhere in the
// page tells of them and a search for them would cost more than the tree
// builder's look at each element's attributes.  Next.js's pages router,
// Gatsby, Nuxt and Docusaurus by the id of their root element, counted on
// the pages that hold one of the ids.
constexpr CountedAttribute root_attributes[] = {
    {"data-server-rendered", ""}, {"data-v-app", ""}, {"id", "__next"},
    {"id", "___gatsby"},          {"id", "__nuxt"},   {"id", "__docusaurus"},
};
constexpr std::span<const CountedAttribute> vue_roots(root_attributes, 2);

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

// A root's id is a whole word: Python's __next__ is not Next.js's root.
bool ends_a_word(std::string_view rest, std::size_t size) {
  if (rest.size() == size) return true;
  const char c = rest[size];
  return !is_ascii_alphanumeric(c) && c != '_' && c != '-';
}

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
  // Most "__" begin none of the words (Python's __init__): their third
  // characters tell at once.
  if (rest.size() < 3 || std::string_view("nsrN_d").find(rest[2]) == std::string_view::npos) return Mark::none;
  for (const Word& word : underscore_words) {
    if (rest.starts_with(word.word) && (word.mark != Mark::root || ends_a_word(rest, word.word.size()))) {
      return word.mark;
    }
  }
  return Mark::none;
}

// The run of bytes around a word, up to white space, a quote or a tag's
// bracket, found once for all the words in it: a page of "__NUXT"
// repeated is one run, looked at once, not once for each word.  A run that
// holds what can begin an address ("@", a reference, a "%40", a "\\u0040")
// tells of no framework: in "<p>__sveltekit_@example.com" and
// "<a href=mailto:x@y.org__NUXT>", once the address is references, a
// second run would not see the word and would read the page otherwise.
// (A word that a finding's bytes hold is left out by hidden, as the
// finding tells it.)
struct Run {
  std::size_t begin = 0, end = 0;
  bool may_hold_address = false;
};

Run word_run(std::string_view page, std::size_t at) {
  const auto ends = [](char c) { return is_ascii_whitespace(c) || c == '"' || c == '\'' || c == '<' || c == '>'; };
  Run run{at, at};
  while (run.begin > 0 && !ends(page[run.begin - 1])) --run.begin;
  while (run.end < page.size() && !ends(page[run.end])) ++run.end;
  run.may_hold_address = page.substr(run.begin, run.end - run.begin).find_first_of("@&%\\") != std::string_view::npos;
  return run;
}

}  // namespace

// Each "__" is looked at ("___gatsby" holds two); a page holds few.  The roots are counted
// by the tree builder where their attributes stand in a tag, so a word in
// the page's text that names one costs a little time and changes nothing.
Hydration hydration_of(std::string_view page, std::span<const std::pair<std::size_t, std::size_t>> hidden) {
  bool root = false, payload = false;
  Run word;
  const std::pair<std::size_t, std::size_t>* next_hidden = hidden.data();
  const auto* const hidden_end = hidden.data() + hidden.size();
  for (std::size_t at = page.find("__"); at != std::string_view::npos; at = page.find("__", at + 1)) {
    const Mark mark = mark_at(page.substr(at));
    if (mark == Mark::none) continue;
    while (next_hidden != hidden_end && next_hidden->second <= at) ++next_hidden;
    if (next_hidden != hidden_end && next_hidden->first <= at) continue;
    if (at >= word.end) word = word_run(page, at);
    if (word.may_hold_address) continue;
    switch (mark) {
      case Mark::whole_document: return {true, {}};
      case Mark::root: root = true; break;
      case Mark::payload: payload = true; break;
      case Mark::none: break;
    }
  }
  if (payload && !root) return {true, {}};
  return {false, root ? std::span<const CountedAttribute>(root_attributes) : vue_roots};
}

std::size_t managed_head_end(std::string_view page) {
  if (page.find("__nuxt") == std::string_view::npos && page.find("__NUXT") == std::string_view::npos) return 0;
  // The body's start tag, in any case; a page without one is all head as
  // far as this is concerned.
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    if (equals_ignoring_case(page.substr(at + 1, 4), "body")) return at;
  }
  return page.size();
}
