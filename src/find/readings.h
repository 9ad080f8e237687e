// A page's pieces as every reading of it agrees on them.  Browsers read a
// page with scripting on and the select rules of 2025; with scripting off
// (JavaScript off, text browsers, many parsers) noscript holds markup, and
// before 2025 (html5lib 1.1, browsers not yet updated) select ignored most
// start tags; a page may be read by both rules at once.  Chromium has older
// template rules (tree_builder.h).  The pieces are the default reading's,
// cut where another reading's pieces meet, each marked where another
// reading puts its bytes elsewhere or otherwise inside or outside the
// email_off markers, and between the markers only where every reading puts
// it there.  A page holds tags that call for each reading other than the
// browsers' (readings.cc); one without them is read once.
#ifndef VEILMARK_READINGS_H_
#define VEILMARK_READINGS_H_

#include <string_view>
#include <vector>

#include "places.h"

// The readings by name: the parser's settings for each, the browsers' and
// those that part from them in one way or two.
namespace reading {
constexpr ParserSettings with_scripting_off(ParserSettings settings) {
  settings.scripting = false;
  return settings;
}
constexpr ParserSettings with_select_before_2025(ParserSettings settings) {
  settings.departures.select_before_2025 = true;
  return settings;
}
constexpr ParserSettings with_chromium_template_rules(ParserSettings settings) {
  settings.departures.chromium_template_rules = true;
  return settings;
}

inline constexpr ParserSettings browsers{};
inline constexpr ParserSettings scripting_off = with_scripting_off(browsers);
inline constexpr ParserSettings select_before_2025 = with_select_before_2025(browsers);
inline constexpr ParserSettings scripting_off_select_before_2025 = with_select_before_2025(scripting_off);
inline constexpr ParserSettings chromium_templates = with_chromium_template_rules(browsers);
inline constexpr ParserSettings chromium_templates_scripting_off = with_scripting_off(chromium_templates);
}  // namespace reading

class Readings {
 public:
  // Every reading takes the page's framework as hydration says.
  Readings(std::string_view page, const Hydration& hydration);

  // The next piece of the default reading, as Pieces::next.
  bool next(Piece& piece);

 private:
  struct Other {
    Pieces pieces;
    unsigned char reading;  // as reading_words names it
    Piece piece{0, 0, Place::text, false};
    bool more = true;
  };

  std::string_view page_;
  Pieces default_;
  Piece rest_{0, 0, Place::text, false};  // of the default reading's piece
  std::size_t whole_begin_ = 0;           // where that piece begins
  std::vector<Other> others_;
  // In noscript's raw text: where a script that reinserts it starts to
  // read it otherwise (reinsert_apart in readings.cc).
  bool in_noscript_ = false;
  std::size_t reinserted_apart_ = 0;
};

// How --check names a reading other than the browsers' (PlacesApart):
// "with scripting off", "by the select rules before 2025"...
const char* reading_words(unsigned char reading);

// The tags a page holds that call for other readings: a noscript or a
// select tag ("<" and the name, in any case), and a base, basefont,
// bgsound, noframes, title or frameset tag after a template tag, which
// Chromium's template rules read otherwise.  As HeldTag bits.
enum HeldTag : unsigned {
  noscript_tag = 1 << 0,
  select_tag = 1 << 1,
  tag_after_template = 1 << 2,
};
unsigned held_tags(std::string_view page);

#endif  // VEILMARK_READINGS_H_
