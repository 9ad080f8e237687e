#include "entities.h"

#include <algorithm>
#include <iterator>

#include "core/ascii.h"

namespace {

constexpr NamedReference named_references[] = {
#include "entities-table.inc"
};

const NamedReference* find_exact(std::string_view name) {
  const NamedReference* end = std::end(named_references);
  const NamedReference* found = std::lower_bound(
      std::begin(named_references), end, name,
      [](const NamedReference& reference, std::string_view key) { return reference.name < key; });
  return found != end && found->name == name ? found : nullptr;
}

}  // namespace

const NamedReference* match_named_reference(std::string_view text) {
  // Every name is letters and digits, perhaps with a ";" at its end, so the
  // longest match is the whole run with its ";", or a legacy name (one
  // without ";") that is a prefix of the run.
  std::size_t run = 0;
  while (run < text.size() && is_ascii_alphanumeric(text[run])) ++run;
  if (run < text.size() && text[run] == ';') {
    if (const NamedReference* found = find_exact(text.substr(0, run + 1))) return found;
  }
  for (std::size_t length = std::min<std::size_t>(run, 32); length > 0; --length) {
    if (const NamedReference* found = find_exact(text.substr(0, length))) return found;
  }
  return nullptr;
}
