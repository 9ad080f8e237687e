// What of a page a framework hydrates, told from the page itself.  A
// framework that hydrates server-rendered HTML compares the text nodes it
// renders with the page's, so an address there gets references alone: a
// filler comment would split its text node.
#ifndef VEILMARK_HYDRATION_H_
#define VEILMARK_HYDRATION_H_

#include <cstddef>
#include <span>
#include <utility>
#include <string_view>

#include "html/tree_builder.h"

struct Hydration {
  // The whole document: Next.js's app router, SvelteKit, Remix; and a
  // page that carries a framework's payload but none of its roots' marks.
  bool whole_document = false;
  // Attributes that mark a root, whose inside is hydrated (id="__next"),
  // for the tree builder to count (ParserSettings::counted_attributes).
  std::span<const CountedAttribute> roots;

  bool operator==(const Hydration& other) const {
    return whole_document == other.whole_document && roots.data() == other.roots.data() &&
           roots.size() == other.roots.size();
  }
};

// The framework's words that a range in hidden holds (the bytes of the
// addresses a rewrite changes, in order) are left out: a second run would
// not see them.
Hydration hydration_of(std::string_view page, std::span<const std::pair<std::size_t, std::size_t>> hidden = {});

// Where the page's head ends when a framework's head manager renders the
// head's elements again as the page hydrates and looks for each among the
// page's own (Nuxt's): a JSON-LD script there whose text the rewrite
// changed is taken for another one, and a second copy is added to the
// document.  Its scripts are left as they are.  0 for any other page.
std::size_t managed_head_end(std::string_view page);

#endif  // VEILMARK_HYDRATION_H_
