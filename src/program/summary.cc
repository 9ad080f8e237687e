#include "summary.h"

#include <algorithm>

namespace {

std::string count_of(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void Summary::add(const std::string& name, const std::vector<Finding>& findings) {
  std::size_t count = 0;
  // A mailto: link's further addresses lie inside its first one's finding,
  // and are hidden with it.
  std::size_t changed_until = 0;
  for (const Finding& finding : findings) {
    if (check_ ? exposed(finding) : finding.changed) ++count;
    if (finding.changed) {
      ++hideable_;
      changed_until = std::max(changed_until, finding.end);
    } else if (finding.plain && finding.begin >= changed_until) {
      unhideable_places_.insert(place_words(finding));
    }
  }
  ++pages_;
  if (count > 0) ++pages_counted_;
  addresses_ += count;
  if (!verbose_) return;
  if (check_ && count == 0) fprintf(out_, "%s: clean\n", name.c_str());
  if (!check_ && count > 0) fprintf(out_, "%s: %s hidden\n", name.c_str(), count_of(count, "address", "addresses").c_str());
}

void Summary::encoding_not_read(const std::string& name, std::string_view encoding) const {
  if (!verbose_) return;
  fprintf(out_, "%s: %.*s page: non-ASCII bytes left as they are\n", name.c_str(), static_cast<int>(encoding.size()),
          encoding.data());
}

void Summary::finish() const {
  if (verbose_) {
    fprintf(out_, "veilmark-page: %s %s in %zu of %s\n",
            count_of(addresses_, check_ ? "exposed address" : "address", check_ ? "exposed addresses" : "addresses")
                .c_str(),
            check_ ? "found" : "hidden", pages_counted_, count_of(pages_, "page", "pages").c_str());
  }
  if (!check_ || unhideable_places_.empty()) return;
  std::string places;
  // "script, comment", but "script; text, or noframes with scripting off".
  const bool words = std::any_of(unhideable_places_.begin(), unhideable_places_.end(),
                                 [](const std::string& place) { return place.find(',') != std::string::npos; });
  for (const std::string& place : unhideable_places_) places += (places.empty() ? "" : words ? "; " : ", ") + place;
  fprintf(out_,
          "veilmark-page: no rewrite can hide an address in %s: to publish it on purpose, put <!--email_off--> "
          "before the element or comment that holds it and <!--/email_off--> after it%s\n",
          places.c_str(), hideable_ > 0 ? "; veilmark-page -i hides the others" : "");
}
