// A page's pieces as the rewrite sees them in one reading of it: where
// each stands (place.h), from what the parser read it as, and whether it
// stands between the markers <!--email_off--> and <!--/email_off-->.
#ifndef VEILMARK_PLACES_H_
#define VEILMARK_PLACES_H_

#include <cstddef>
#include <string_view>

#include "html/tokenizer.h"
#include "place.h"

struct Piece {
  std::size_t begin, end;
  Place place;
  bool email_off;  // between <!--email_off--> and <!--/email_off-->
  // Another reading of the page (readings.h) does not have this piece: its
  // bytes stand elsewhere there, and nothing may change them.
  bool readings_differ = false;
};

// Where a stretch that the parser read stands.
Place place_of(const Stretch& stretch);

class Pieces {
 public:
  // The page as a parser with these settings reads it, the frameworks'
  // roots counted (places.cc).
  explicit Pieces(std::string_view page, ParserSettings settings = {});

  // The next piece; false once the whole page has been given.  The pieces
  // follow each other without gaps and none is empty.
  bool next(Piece& piece);

 private:
  std::string_view page_;
  Tokenizer tokenizer_;
  Stretch stretch_{};
  std::size_t at_ = 0;  // where the stretch's next piece begins
  Place place_ = Place::text;  // the stretch's
  bool email_off_ = false;
};

#endif  // VEILMARK_PLACES_H_
