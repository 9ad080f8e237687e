// What veilmark-page says on standard error about the pages it has done,
// beside its error messages: with -v a line for each page and a total, and
// after --check what to do about the addresses it found.
#ifndef VEILMARK_PAGE_SUMMARY_H_
#define VEILMARK_PAGE_SUMMARY_H_

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "find/page.h"

class Summary {
 public:
  Summary(bool check, bool verbose, FILE* out) : check_(check), verbose_(verbose), out_(out) {}

  // A page done: its addresses hidden, or with --check reported.  With -v
  // it says "NAME: 3 addresses hidden", or with --check "NAME: clean" for a
  // page with nothing exposed.
  void add(const std::string& name, const std::vector<Finding>& findings);

  // A page in an encoding that is not read (neither UTF-8 nor
  // windows-1252), whose addresses of ASCII alone are found: with -v it
  // says "NAME: shift_jis page: non-ASCII bytes left as they are".
  void encoding_not_read(const std::string& name, std::string_view encoding) const;

  // The total with -v; after --check, when an address stands where no
  // rewrite can hide it, how to publish it on purpose.
  void finish() const;

 private:
  bool check_, verbose_;
  FILE* out_;
  std::size_t pages_ = 0, pages_counted_ = 0, addresses_ = 0;
  std::size_t hideable_ = 0;
  std::set<std::string> unhideable_places_;
};

#endif  // VEILMARK_PAGE_SUMMARY_H_
