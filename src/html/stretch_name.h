// The tests' names for what the tokenizer read a stretch as: "text",
// "attribute", "comment", "CDATA section", "doctype", "tag" for markup, or
// the element that holds its text ("title", "script", "plaintext"), an svg
// or MathML script or style included; "frameset" for text in a frameset.
#ifndef VEILMARK_STRETCH_NAME_H_
#define VEILMARK_STRETCH_NAME_H_

#include <string>

#include "elements.h"
#include "tokenizer.h"

inline std::string stretch_name(const Stretch& stretch) {
  switch (stretch.read_as) {
    case ReadAs::text:
      if (stretch.text.in_frameset) return "frameset";
      return stretch.text.foreign_holder == Name::count ? "text" : std::string(name_text(stretch.text.foreign_holder));
    case ReadAs::attribute_value: return "attribute";
    case ReadAs::rcdata:
    case ReadAs::rawtext:
    case ReadAs::script_data:
    case ReadAs::plaintext: return std::string(name_text(stretch.element));
    case ReadAs::comment: return "comment";
    case ReadAs::cdata_section: return "CDATA section";
    case ReadAs::doctype: return "doctype";
    case ReadAs::markup: return "tag";
  }
  return "?";
}

#endif  // VEILMARK_STRETCH_NAME_H_
