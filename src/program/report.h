// --check's report on standard output, file by file in the order of the
// run: the text form's lines, one JSON document for the whole run, or
// GitHub's workflow commands, which a runner makes annotations of.
#ifndef VEILMARK_PAGE_REPORT_H_
#define VEILMARK_PAGE_REPORT_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "find/rewrite.h"
#include "options.h"

class Report {
 public:
  Report(ReportFormat format, FILE* out) : format_(format), out_(out) {}

  // A file checked, under its name as it was given or found: its exposed
  // addresses, and first whether its syntax could not read it.  Returns
  // whether it reported anything.
  bool add(const std::string& name, const PageRewrite& rewrite);

  // The end of the JSON document, complete whatever files failed: the files
  // not read by their syntax and the totals.  Nothing for the other forms.
  void finish();

 private:
  void add_json(const std::string& name, const PageRewrite& rewrite);
  void add_github(const std::string& name, const PageRewrite& rewrite);
  void begin_json();

  ReportFormat format_;
  FILE* out_;
  bool begun_ = false;
  std::string not_read_;  // the JSON entries of "files", joined
  std::size_t files_ = 0, findings_ = 0, hideable_ = 0;
};

// Text as a JSON string, in its quotes: '"', '\' and control characters
// escaped, and each byte that is no part of valid UTF-8 read as U+FFFD, as
// a JSON text must be UTF-8.
std::string json_string(std::string_view text);

// Text as GitHub's workflow commands take it: in a command's message "%",
// CR and LF as "%25", "%0D" and "%0A"; in a property's value ("file=...")
// ":" and "," too, as "%3A" and "%2C", which would end the property.
std::string workflow_data(std::string_view text);
std::string workflow_property(std::string_view text);

#endif  // VEILMARK_PAGE_REPORT_H_
