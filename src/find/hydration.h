// What of a page a framework hydrates, told from the page itself.  A
// framework that hydrates server-rendered HTML compares the text nodes it
// renders with the page's, so an address there gets references alone: a
// filler comment would split its text node.
#ifndef VEILMARK_HYDRATION_H_
#define VEILMARK_HYDRATION_H_

#include <span>
#include <string_view>

#include "html/tree_builder.h"

struct Hydration {
  // The whole document: Next.js's app router, SvelteKit, Remix; and a
  // page that carries a framework's payload but none of its roots' marks.
  bool whole_document = false;
  // Attributes that mark a root, whose inside is hydrated (id="__next"),
  // for the tree builder to count (ParserSettings::counted_attributes).
  std::span<const CountedAttribute> roots;
};

Hydration hydration_of(std::string_view page);

#endif  // VEILMARK_HYDRATION_H_
