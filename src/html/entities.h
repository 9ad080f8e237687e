// The HTML standard's named character references.
#ifndef VEILMARK_ENTITIES_H_
#define VEILMARK_ENTITIES_H_

#include <string_view>

struct NamedReference {
  std::string_view name;   // without the "&"; with its ";" where it has one
  std::string_view value;  // in UTF-8
};

// The longest named reference that text starts with (text follows the "&"),
// as the tokenizer's named character reference state finds it; null if none.
const NamedReference* match_named_reference(std::string_view text);

#endif  // VEILMARK_ENTITIES_H_
