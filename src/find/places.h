// A page's pieces as the rewrite sees them in one reading of it: where
// each stands (place.h), from what the parser read it as, and whether it
// stands between the markers <!--email_off--> and <!--/email_off-->.
#ifndef VEILMARK_PLACES_H_
#define VEILMARK_PLACES_H_

#include <cstddef>
#include <string_view>

#include "html/tokenizer.h"
#include "hydration.h"
#include "place.h"

// What an HTML script element's text is, as its type attribute (or its
// language attribute) says: a classic script, a module, JSON (a JSON MIME
// type, an import map or speculation rules), or any other data block.
enum class ScriptType : unsigned char { classic, module, json, other };

// The script type string's type: "text/javascript" and the other
// JavaScript MIME type essences, "module", a JSON MIME type ("text/json",
// "application/json", or any subtype ending in "+json", parameters
// allowed: "application/ld+json; charset=utf-8"), "importmap" and
// "speculationrules", all in any case; anything else is a data block.
ScriptType script_type(std::string_view type_string);

struct Piece {
  std::size_t begin, end;
  Place place;
  bool email_off;  // between <!--email_off--> and <!--/email_off-->
  // Another reading of the page (readings.h) does not have this piece: its
  // bytes stand elsewhere there, and nothing may change them.
  bool readings_differ = false;
  // Where the readings put it in places of their own, as --check names it.
  PlacesApart apart{};
  // Of an HTML script element's text: what the script is.
  ScriptType script_type = ScriptType::classic;
  // Only part of the default reading's piece, which another reading's
  // pieces cut (readings.h): a script's text that is cut is not whole.
  bool cut = false;
};

class Pieces {
 public:
  // The page as a parser with these settings reads it, the frameworks'
  // roots counted (places.cc), and the page's hydrated part as it tells
  // (hydration.h) unless given.
  explicit Pieces(std::string_view page, ParserSettings settings = {});
  Pieces(std::string_view page, ParserSettings settings, const Hydration& hydration);

  // The next piece; false once the whole page has been given.  The pieces
  // follow each other without gaps and none is empty.  Called for every
  // stretch of every page: out of line, the call alone was 2% of a run.
  [[gnu::always_inline]] bool next(Piece& piece) {
    if (in_noscript_) return rest_of_noscript(piece);
    const Stretch* stretch = tokenizer_.next();
    if (stretch == nullptr) return false;
    piece = Piece{stretch->begin, stretch->end, text_, email_off_};
    // Most stretches are a body's text or markup, and ask nothing more.
    if (stretch->read_as == ReadAs::text && stretch->text == TextFacts{}) return true;
    if (stretch->read_as == ReadAs::markup) {
      piece.place = Place::tag;
      return true;
    }
    place_apart(*stretch, piece);
    return true;
  }

 private:
  void place_apart(const Stretch& stretch, Piece& piece);
  ScriptType script_type_of(const Stretch& script_data) const;
  void marker_comment(const Stretch& comment);
  void cut_at_noscript_marker(Piece& piece);
  bool rest_of_noscript(Piece& piece);

  std::string_view page_;
  Tokenizer tokenizer_;
  // What a body's text is: foreign text where the whole document is
  // hydrated.
  Place text_;
  // The rest of a noscript's raw text, after a marker in it.
  bool in_noscript_ = false;
  std::size_t at_ = 0, end_ = 0;
  bool email_off_ = false;
};

#endif  // VEILMARK_PLACES_H_
