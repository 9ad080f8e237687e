// veilmark-page's command line, in the GNU form: long options with "=" or a
// separate argument, options and files in any order, "--" before files that
// look like options.
#ifndef VEILMARK_PAGE_OPTIONS_H_
#define VEILMARK_PAGE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// More threads than this would only cost memory: -j takes no more.
constexpr unsigned max_jobs = 1024;

// --check's report: the lines of the text form, one JSON document, or
// GitHub's workflow commands for annotations.
enum class ReportFormat { text, json, github };

struct Options {
  bool in_place = false;
  bool check = false;
  bool verbose = false;
  bool references_only = false;  // no filler comment anywhere
  bool take_ownership = false;   // -i may give a page the runner's owner
  bool help = false;
  bool version = false;
  bool seed_given = false;  // by --seed or SOURCE_DATE_EPOCH
  std::uint32_t seed = 0;
  unsigned jobs = 0;  // -j's number of pages at once, 1 to max_jobs; 0 when not given
  const char* encoding = nullptr;  // --encoding's label, unchecked
  ReportFormat format = ReportFormat::text;
  std::vector<const char*> excludes;     // --exclude's patterns, unchecked
  std::vector<const char*> allows;       // --allow's addresses, unchecked
  std::vector<const char*> allow_files;  // --allow-file's names
  const char* output = nullptr;          // -o's folder; null when not given
  std::vector<const char*> files;  // "-" is standard input; never empty
  bool no_operand = false;         // files is "-" for want of any
};

// Parses argv[1] to argv[argc - 1], with source_date_epoch the value of
// SOURCE_DATE_EPOCH (null when it is not set; an empty value counts as not
// set, as other tools that read it take it).  Returns an empty string, or
// what is wrong in the words of GNU getopt ("unrecognized option '--foo'").
// --help or --version ends the parsing: the rest of the line is not looked at.
std::string parse_options(int argc, char* const argv[], const char* source_date_epoch, Options* options);

// Why an encoding's label is refused, where encoding_for_label knows none
// by it: for --encoding, and for the charset that a host hands over.
std::string unknown_encoding_error(std::string_view label);

#endif  // VEILMARK_PAGE_OPTIONS_H_
