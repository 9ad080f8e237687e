// A page's pieces as every reading of it agrees on them.  Browsers read a
// page with scripting on and the select rules of 2025; with scripting off
// (JavaScript off, text browsers, many parsers) noscript holds markup, and
// before 2025 (html5lib 1.1, browsers not yet updated) select ignored most
// start tags; a page may be read by both rules at once.  The pieces are
// the default reading's, cut where another reading's pieces meet, each
// marked where another reading puts its bytes elsewhere or otherwise inside
// or outside the email_off markers, and between the markers only where
// every reading puts it there.  Chromium has older template rules
// (tree_builder.h).  A page without "<noscript", "<select"
// or one of those after "<template" has one reading, read once.
#ifndef VEILMARK_READINGS_H_
#define VEILMARK_READINGS_H_

#include <string_view>
#include <vector>

#include "html/tokenizer.h"

class Readings {
 public:
  explicit Readings(std::string_view page);

  // The next piece of the default reading, as Tokenizer::next.
  bool next(Piece& piece);

 private:
  struct Other {
    Tokenizer tokenizer;
    Piece piece{0, 0, Place::text, false};
    bool more = true;
  };

  Tokenizer default_;
  Piece rest_{0, 0, Place::text, false};  // of the default reading's piece
  std::vector<Other> others_;
};

// Whether the page holds a noscript or a select tag ("<" and the name, in
// any case), and a base, basefont, bgsound, noframes, title or frameset tag
// after a template tag, which Chromium's template rules read otherwise.
struct HeldTags {
  bool noscript = false, select = false, template_rules = false;
};
HeldTags held_tags(std::string_view page);

#endif  // VEILMARK_READINGS_H_
