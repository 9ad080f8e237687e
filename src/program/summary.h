// What veilmark-page says on standard error about the files it has done,
// beside its error messages: with -v a line for each file, a total and what
// was read, and after --check what to do about the addresses it found.
#ifndef VEILMARK_PAGE_SUMMARY_H_
#define VEILMARK_PAGE_SUMMARY_H_

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "advice.h"
#include "find/rewrite.h"

class Summary {
 public:
  Summary(bool check, bool verbose, FILE* out) : check_(check), verbose_(verbose), out_(out) {}

  // A file done: its addresses hidden, or with --check reported.  With -v
  // it says "NAME: 3 addresses hidden", or with --check "NAME: clean" for a
  // file with nothing exposed that its syntax read; without --check, a file
  // that keeps an address in plain form is kept for the end.
  void add(const std::string& name, const PageRewrite& rewrite);

  // Files of a site that are not read (images, fonts, names that the walk
  // does not know), counted at the end with -v.
  void add_not_read(std::size_t count) { others_ += count; }

  // A page in an encoding that is not read (neither UTF-8 nor
  // windows-1252), whose addresses of ASCII alone are found: with -v it
  // says "NAME: shift_jis page: non-ASCII bytes left as they are".
  void encoding_not_read(const std::string& name, std::string_view encoding) const;

  // A page that declares no encoding and is not valid UTF-8: with -v it
  // says "NAME: not valid UTF-8 and no encoding declared: read as
  // windows-1252".
  void read_as_windows_1252(const std::string& name) const;

  // A file reached again under another name, which is not read again:
  // with -v it says "NAME: same file as OTHER".
  void same_file(const std::string& name, const std::string& other) const;

  // A symbolic link that a folder's walk met, which it does not follow:
  // with -v it says "NAME: a symbolic link; not followed".
  void not_followed(const std::string& name) const;

  // With -v the total and what was read ("12 pages, 4 feeds, 2 JSON files;
  // 31 other files not read") and, without --check, what stays exposed
  // ("1 address left exposed, in 1 file", then "NAME: 1 address left
  // exposed" for each); after --check, for each cause of an address that
  // no rewrite can hide, what can be done, and how to publish one on
  // purpose.
  void finish() const;

 private:
  // What was read, in the order of the -v line.
  enum Read { pages, feeds, xml_documents, json_files, scripts, text_files, read_kinds };

  void advise() const;

  void tell_left_exposed() const;

  bool check_, verbose_;
  FILE* out_;
  std::size_t read_[read_kinds] = {};
  std::size_t others_ = 0, files_counted_ = 0, addresses_ = 0;
  std::size_t hideable_ = 0, files_not_read_by_syntax_ = 0, left_exposed_ = 0;
  // The places of the addresses that no rewrite can hide, by their cause.
  std::set<std::string> places_[static_cast<int>(Cause::not_read) + 1];
  std::vector<std::string> left_exposed_lines_;  // "NAME: 1 address left exposed"
};

#endif  // VEILMARK_PAGE_SUMMARY_H_
