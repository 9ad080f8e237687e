/*
 * Classifies a code point by binary search, which needs the table's ranges in ascending order and
 * without overlap.
 */
#include "unicode.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
  char32_t first, last;
  CharacterKind kind;
};

constexpr Range ranges[] = {
#include "letters-table.inc"
};

}  // namespace

CharacterKind character_kind(char32_t code_point) {
  const Range* end = std::end(ranges);
  const Range* found = std::lower_bound(std::begin(ranges), end, code_point,
                                        [](const Range& range, char32_t key) { return range.last < key; });
  // The range found is the first that ends at or after the code point, which may still lie in the
  // gap before it.
  return found != end && found->first <= code_point ? found->kind : CharacterKind::other;
}
