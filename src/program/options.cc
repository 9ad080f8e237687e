/*
 * Turns the command line into Options and answers with an error message, empty when all is well.
 * One pass over argv sorts words into operands, long options and clusters of short ones; rules
 * about combinations are checked after it, when every option is known, and the numbers come last.
 * Help and version return from within the pass and skip those later checks. The files and the
 * output are kept as pointers into argv, which must outlive the Options.
 */
#include "options.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "nearest_name.h"

namespace {

// A new option needs its value here, a row in long_options, which makes its name known, and a case
// in the switch of parse_options.
enum class Long {
  in_place, check, verbose, references_only, take_ownership, jobs, seed, encoding, format, exclude, allow,
  allow_file, output, help, version
};

struct LongOption {
  const char* name;
  Long option;
  bool takes_argument;
};

// A new name can make a shortened one ambiguous: "--ver" already fits both "verbose" and
// "version", while "--verb" fits one. A full name belongs before longer names that begin with it,
// since find_long gives up at the second partial match.
constexpr LongOption long_options[] = {
    {"in-place", Long::in_place, false}, {"check", Long::check, false},
    {"verbose", Long::verbose, false},   {"references-only", Long::references_only, false},
    {"jobs", Long::jobs, true},          {"seed", Long::seed, true},
    {"encoding", Long::encoding, true},  {"format", Long::format, true},
    {"exclude", Long::exclude, true},    {"allow", Long::allow, true},
    {"allow-file", Long::allow_file, true}, {"output", Long::output, true},
    {"take-ownership", Long::take_ownership, false},
    {"help", Long::help, false},         {"version", Long::version, false},
};

// A decimal number, its value modulo 2^32 and whether it fits in 32 bits.
bool parse_decimal(const char* text, std::uint32_t* value, bool* fits) {
  // Without this the loop would not run at all and an empty text would pass as 0. Neither output
  // is set in this case.
  if (*text == '\0') return false;
  // It stops growing once past UINT32_MAX, so however many digits follow it cannot overflow 64
  // bits. The value goes on wrapping: "4294967296" gives 0 with fits false.
  std::uint64_t exact = 0;
  *fits = true;
  *value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Signs and spaces are refused as well, so "+4" is no number.
    if (*p < '0' || *p > '9') return false;
    unsigned digit = static_cast<unsigned>(*p - '0');
    *value = *value * 10 + digit;
    if (*fits) {
      exact = exact * 10 + digit;
      *fits = exact <= UINT32_MAX;
    }
  }
  return true;
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// "; did you mean '--exclude'?" after "unrecognized option '--exlude'",
// when one option is nearest; empty otherwise.
std::string did_you_mean(std::string_view name) {
  // Names are compared without their dashes, which are put back only for the message.
  std::vector<std::string_view> names;
  for (const LongOption& option : long_options) names.push_back(option.name);
  const std::string_view nearest = nearest_name(name, names);
  return nearest.empty() ? "" : "; did you mean " + quoted("--" + std::string(nearest)) + "?";
}

// GNU getopt_long takes any unambiguous beginning of a long option's name.
const LongOption* find_long(std::string_view name, std::string* error) {
  const LongOption* found = nullptr;
  for (const LongOption& candidate : long_options) {
    std::string_view full = candidate.name;
    // The exact name wins over a longer one: "allow" is returned although "allow-file" begins with
    // it too.
    if (full == name) return &candidate;
    // An empty name, as in "--=x", begins every option and so ends as ambiguous.
    if (full.substr(0, name.size()) == name) {
      if (found != nullptr) {
        *error = "option " + quoted("--" + std::string(name)) + " is ambiguous";
        return nullptr;
      }
      found = &candidate;
    }
  }
  if (found == nullptr) *error = "unrecognized option " + quoted("--" + std::string(name)) + did_you_mean(name);
  return found;
}

// Help ends the parsing, and whatever options follow are left unread; but
// an operand beside it is a usage error, as "veilmark-page -h *.html"
// would print the help and end with status 0, having checked nothing.
std::string help_alone(int argc, char* const argv[], int after, const Options& options) {
  if (!options.files.empty()) return "extra operand " + quoted(options.files.front()) + " with --help";
  // Operands before the help option are already in options.files; this loop looks for those after
  // it, by the same tests as parse_options, so a lone "-" counts as one.
  bool only_files = false;
  for (int i = after + 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!only_files && std::strcmp(argument, "--") == 0) {
      only_files = true;
    } else if (only_files || argument[0] != '-' || argument[1] == '\0') {
      return "extra operand " + quoted(argument) + " with --help";
    }
  }
  return "";
}

// Formats, unlike option names, are not completed from a beginning: "js" is refused, and the
// format keeps its value.
bool parse_format(std::string_view text, ReportFormat* format) {
  constexpr std::pair<std::string_view, ReportFormat> formats[] = {
      {"text", ReportFormat::text}, {"json", ReportFormat::json}, {"github", ReportFormat::github}};
  for (const auto& [name, value] : formats) {
    if (text == name) {
      *format = value;
      return true;
    }
  }
  return false;
}

// -o writes one folder's copy, and does nothing else.
std::string output_alone(const Options& options) {
  if (options.output == nullptr) return "";
  if (options.in_place) return "--output and --in-place cannot be used together";
  if (options.check) return "--output and --check cannot be used together";
  if (options.files.empty()) return "--output needs a FOLDER to copy";
  if (options.files.size() > 1) return "extra operand " + quoted(options.files[1]) + " with --output: it takes one FOLDER";
  if (std::strcmp(options.files.front(), "-") == 0) return "--output needs a FOLDER to copy, not standard input";
  return "";
}

}  // namespace

std::string parse_options(int argc, char* const argv[], const char* source_date_epoch, Options* options) {
  *options = Options();
  // Both are kept as text and read after the loop, so the last of several counts and the earlier
  // ones are not even checked.
  const char* seed_text = nullptr;
  const char* jobs_text = nullptr;
  bool only_files = false, format_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // A lone "-" is an operand, and so is an empty word, whose second character must not be read.
    if (only_files || argument[0] != '-' || argument[1] == '\0') {
      options->files.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      only_files = true;
    } else if (argument[1] == '-') {
      std::string_view text = argument + 2;
      std::size_t equals = text.find('=');
      std::string error;
      // Without a "=" the position is npos, and substr then takes the whole text.
      const LongOption* option = find_long(text.substr(0, equals), &error);
      if (option == nullptr) return error;
      std::string name = quoted(std::string("--") + option->name);
      const char* value = nullptr;
      if (option->takes_argument) {
        if (equals != std::string_view::npos) {
          // Skips the dashes, the name and the "=": in "--jobs=4" equals is 4, so the value starts
          // at index 7. "--jobs=" gives an empty value, not a missing one.
          value = argument + 2 + equals + 1;
        } else if (i + 1 < argc) {
          // The next word is taken whatever it looks like, even with a leading "-", and the loop
          // does not see it again.
          value = argv[++i];
        } else {
          return "option " + name + " requires an argument";
        }
      } else if (equals != std::string_view::npos) {
        return "option " + name + " doesn't allow an argument";
      }
      switch (option->option) {
        case Long::in_place: options->in_place = true; break;
        case Long::check: options->check = true; break;
        case Long::verbose: options->verbose = true; break;
        case Long::references_only: options->references_only = true; break;
        case Long::take_ownership: options->take_ownership = true; break;
        case Long::jobs: jobs_text = value; break;
        case Long::seed: seed_text = value; break;
        case Long::encoding: options->encoding = value; break;
        case Long::format:
          if (!parse_format(value, &options->format)) return "invalid report format " + quoted(value);
          format_given = true;
          break;
        case Long::exclude: options->excludes.push_back(value); break;
        case Long::allow: options->allows.push_back(value); break;
        case Long::allow_file: options->allow_files.push_back(value); break;
        case Long::output: options->output = value; break;
        case Long::help: options->help = true; return help_alone(argc, argv, i, *options);
        case Long::version: options->version = true; return "";
      }
    } else {
      // Letters share one word until one takes a value: "-ivj4" sets in_place and verbose and
      // leaves "4" as the jobs.
      for (const char* p = argument + 1; *p != '\0'; ++p) {
        if (*p == 'i') {
          options->in_place = true;
        } else if (*p == 'v') {
          options->verbose = true;
        } else if (*p == 'j' || *p == 'o') {
          // Its value is the rest of the word ("-j4") or the next one.
          const char* value = nullptr;
          if (p[1] != '\0') {
            value = p + 1;
          } else if (i + 1 < argc) {
            value = argv[++i];
          } else {
            return "option requires an argument -- " + quoted(std::string_view(p, 1));
          }
          (*p == 'j' ? jobs_text : options->output) = value;
          // The rest of the word was the value, so reading on would take its characters for
          // options.
          break;
        } else if (*p == 'h') {
          // Help ends the parsing, but only once the rest of the word is
          // options too: "-h.html", a page's name that a shell's *.html
          // gave, is no call for help, and a run that checked nothing must
          // not end as if all went well.
          options->help = true;
        } else {
          return "invalid option -- " + quoted(std::string_view(p, 1));
        }
      }
      // With "-hj 4" the index has already moved past the 4, so help_alone does not take it for an
      // operand.
      if (options->help) return help_alone(argc, argv, i, *options);
    }
  }

  if (options->in_place && options->check) return "--check and --in-place cannot be used together";
  // This must come before "-" is added below, or a missing FOLDER would be reported as standard
  // input.
  if (std::string error = output_alone(*options); !error.empty()) return error;
  // Only --check writes a report: a rewrite's output is the files.
  if (format_given && !options->check) return "--format needs --check";
  if (options->files.empty()) {
    if (options->in_place) return "--in-place needs a FILE";
    options->files.push_back("-");
    // Tells the "-" put in here from one that was typed.
    options->no_operand = true;
  }
  for (const char* file : options->files) {
    if (options->in_place && std::strcmp(file, "-") == 0) return "--in-place cannot rewrite standard input";
  }

  bool fits = true;
  if (jobs_text != nullptr) {
    std::uint32_t jobs = 0;
    // The value alone is not enough: 4294967297 wraps to 1, which would pass as a number of jobs.
    if (!parse_decimal(jobs_text, &jobs, &fits) || !fits || jobs == 0 || jobs > max_jobs)
      return "invalid number of jobs " + quoted(jobs_text) + " (1 to " + std::to_string(max_jobs) + ")";
    options->jobs = jobs;
  }
  // A seed option wins over source_date_epoch, which is then not looked at, even if malformed.
  // Null or empty counts as not set.
  if (seed_text != nullptr) {
    if (!parse_decimal(seed_text, &options->seed, &fits) || !fits) return "invalid seed " + quoted(seed_text) + " (0 to 4294967295)";
    options->seed_given = true;
  } else if (source_date_epoch != nullptr && *source_date_epoch != '\0') {
    // Seconds since 1970, which outgrow 32 bits in 2106: the seed is the
    // value modulo 2^32.
    if (!parse_decimal(source_date_epoch, &options->seed, &fits))
      return "invalid SOURCE_DATE_EPOCH " + quoted(source_date_epoch);
    // Here fits is ignored on purpose: 4294967301 gives the seed 5.
    options->seed_given = true;
  }
  return "";
}

// Only words the message and looks nothing up; parse_options stores the label of --encoding
// unchecked.
std::string unknown_encoding_error(std::string_view label) {
  return "unknown encoding " + quoted(label) +
         "; labels are those of the Encoding standard, such as utf-8, windows-1252, iso-8859-2, shift_jis, "
         "euc-kr: see ENCODING LABELS in veilmark-page(1)";
}
