/*
 * Feeds made-up command lines to parse_options and holds the resulting fields and the exact error
 * text against the expected ones. The helper parse() builds a writable argv of its own, runs the
 * parser and copies the strings out before that argv is destroyed, so the tests compare the
 * copies. SOURCE_DATE_EPOCH goes in as an argument and is not read here from the environment.
 * Tables hold many of the cases, so that a new one is often just another row.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// What parse() returns. The char pointers inside options may dangle by then, since the argv they
// point into is gone: test them for null at most, and compare text through the copies beside it.
// The flags, numbers and format in options are plain values and stay good.
struct Parsed {
  std::string error;
  Options options;
  std::vector<std::string> files;
  std::string encoding;  // --encoding's, which like files points into argv
  std::vector<std::string> excludes, allows, allow_files;
  std::string output;  // -o's, empty when not given
};

// Copies the text while its owner still lives. No pointer in values may be null, as a std::string
// is made from each.
std::vector<std::string> strings(const std::vector<const char*>& values) {
  return std::vector<std::string>(values.begin(), values.end());
}

// The default null stands for a SOURCE_DATE_EPOCH that is not set, which differs in type but not
// in effect from an empty one.
Parsed parse(const std::vector<const char*>& arguments, const char* source_date_epoch = nullptr) {
  std::vector<std::string> storage = {"veilmark-page"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken once storage has its final size. Growing the vector later would move its
  // strings, and a short string can keep its characters inside itself, so that earlier pointers
  // would dangle.
  for (std::string& argument : storage) argv.push_back(argument.data());
  // The null that ends argv, as main gets it. It is not counted: argc comes from storage, so one
  // argument gives an argc of 2 and three pointers.
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.error = parse_options(static_cast<int>(storage.size()), argv.data(), source_date_epoch, &parsed.options);
  for (const char* file : parsed.options.files) parsed.files.push_back(file);
  // A std::string cannot be made from null. An option not given and one given an empty value
  // therefore look alike in the copy; options.encoding tells them apart.
  if (parsed.options.encoding != nullptr) parsed.encoding = parsed.options.encoding;
  parsed.excludes = strings(parsed.options.excludes);
  parsed.allows = strings(parsed.options.allows);
  parsed.allow_files = strings(parsed.options.allow_files);
  if (parsed.options.output != nullptr) parsed.output = parsed.options.output;
  return parsed;
}

TEST(Options, FilesAndOptionsInAnyOrder) {
  struct Case {
    // The list is not copied into the row. Braces that initialize an aggregate's member directly
    // keep the list's array alive as long as the row, which a constructor in between would not.
    std::initializer_list<const char*> arguments;
    std::vector<std::string> files;
    // The last three default to false, so a row stops at its last true flag: "false, true, true"
    // is check and verbose without in_place.
    bool in_place, check, verbose = false, references_only = false, take_ownership = false;
  };
  // Shortened long options such as "--in" and "--verb" count as the full ones, and repeating a
  // flag, as "-ii" does, changes nothing. After the first "--" everything is a file, a second "--"
  // too: "-i -- -i --check --" sets in_place and leaves three files.
  const Case cases[] = {
      {{}, {"-"}, false, false},
      {{"-"}, {"-"}, false, false},
      {{"a.html", "-", "b.html"}, {"a.html", "-", "b.html"}, false, false},
      {{"a.html", "-i", "b.html"}, {"a.html", "b.html"}, true, false},
      {{"--in-place", "a.html"}, {"a.html"}, true, false},
      {{"--in", "a.html"}, {"a.html"}, true, false},
      {{"--check", "a.html"}, {"a.html"}, false, true},
      {{"--che"}, {"-"}, false, true},
      {{"-i", "--", "-i", "--check", "--"}, {"-i", "--check", "--"}, true, false},
      {{"-ii", "x"}, {"x"}, true, false},
      {{"-vi", "x"}, {"x"}, true, false, true},
      {{"--check", "-v"}, {"-"}, false, true, true},
      {{"--verb", "--check"}, {"-"}, false, true, true},
      {{"--references-only", "a.html"}, {"a.html"}, false, false, false, true},
      {{"-i", "--ref", "a.html"}, {"a.html"}, true, false, false, true},
      {{"--check", "--references-only", "-v"}, {"-"}, false, true, true, true},
      {{"-i", "--take-ownership", "a.html"}, {"a.html"}, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.arguments);
    EXPECT_EQ(parsed.error, "") << *c.arguments.begin();
    EXPECT_EQ(parsed.files, c.files);
    EXPECT_EQ(parsed.options.in_place, c.in_place);
    EXPECT_EQ(parsed.options.check, c.check);
    EXPECT_EQ(parsed.options.verbose, c.verbose);
    EXPECT_EQ(parsed.options.references_only, c.references_only);
    EXPECT_EQ(parsed.options.take_ownership, c.take_ownership);
    EXPECT_FALSE(parsed.options.seed_given);
  }
}

// Standard input for want of an operand, which a terminal cannot give, is
// told from "-" named.
TEST(Options, NoOperand) {
  EXPECT_TRUE(parse({}).options.no_operand);
  EXPECT_TRUE(parse({"-v", "--check"}).options.no_operand);
  EXPECT_FALSE(parse({"-"}).options.no_operand);
  EXPECT_FALSE(parse({"--", "a.html"}).options.no_operand);
}

// The whole message is compared, so rewording one in the parser means changing its row. An empty
// value is an argument: "--jobs=" is an invalid number, while "--jobs" alone lacks one. The
// letters of one cluster are read to its end even after h, which is why "-hx" fails. 4294967297 is
// 2^32 + 1, which would pass for 1 job if it were cut to 32 bits before the range check.
TEST(Options, Errors) {
  // Vectors: the list a pair is made from ends with the pair's constructor.
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"a.html", "--in-place=yes", "b.html"}, "option '--in-place' doesn't allow an argument"},
      {{"--seed"}, "option '--seed' requires an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-ix", "a.html"}, "invalid option -- 'x'"},
      {{"--check", "a.html", "-h.html"}, "invalid option -- '.'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"---"}, "unrecognized option '---'"},
      {{"-i"}, "--in-place needs a FILE"},
      {{"-i", "a.html", "-"}, "--in-place cannot rewrite standard input"},
      {{"--check", "-i", "a.html"}, "--check and --in-place cannot be used together"},
      {{"--seed", "x"}, "invalid seed 'x' (0 to 4294967295)"},
      {{"--seed="}, "invalid seed '' (0 to 4294967295)"},
      {{"--seed=-1"}, "invalid seed '-1' (0 to 4294967295)"},
      {{"--seed=+1"}, "invalid seed '+1' (0 to 4294967295)"},
      {{"--seed=1.5"}, "invalid seed '1.5' (0 to 4294967295)"},
      {{"--seed=4294967296"}, "invalid seed '4294967296' (0 to 4294967295)"},
      {{"--seed=99999999999999999999999"}, "invalid seed '99999999999999999999999' (0 to 4294967295)"},
      {{"-j"}, "option requires an argument -- 'j'"},
      {{"--jobs"}, "option '--jobs' requires an argument"},
      {{"-j", "0"}, "invalid number of jobs '0' (1 to 1024)"},
      {{"-j1025"}, "invalid number of jobs '1025' (1 to 1024)"},
      {{"--jobs=4294967297"}, "invalid number of jobs '4294967297' (1 to 1024)"},
      {{"-j-1"}, "invalid number of jobs '-1' (1 to 1024)"},
      {{"--jobs="}, "invalid number of jobs '' (1 to 1024)"},
  };
  for (const auto& [arguments, error] : cases) EXPECT_EQ(parse(arguments).error, error);
}

// The message quotes the option without its "=value". "--refrences" is six edits from the whole of
// "--references-only" but one from its beginning "references", and still gets the hint;
// "--encodings-list", longer than "--encoding" by six letters, gets none.
TEST(Options, AnUnknownOptionNamesTheNearest) {
  const std::pair<const char*, std::string> cases[] = {
      {"--exlude=*.txt", "unrecognized option '--exlude'; did you mean '--exclude'?"},
      {"--chekc", "unrecognized option '--chekc'; did you mean '--check'?"},
      {"--in-palce", "unrecognized option '--in-palce'; did you mean '--in-place'?"},
      {"--refrences", "unrecognized option '--refrences'; did you mean '--references-only'?"},
      {"--alow=a@b.c", "unrecognized option '--alow'; did you mean '--allow'?"},
      {"--allow-files=a", "unrecognized option '--allow-files'; did you mean '--allow-file'?"},
      {"--sed=1", "unrecognized option '--sed'; did you mean '--seed'?"},
      {"--verison", "unrecognized option '--verison'; did you mean '--version'?"},
      // None near enough: "--json" is 2 edits from "--jobs", too many for 4
      // letters.
      {"--foo", "unrecognized option '--foo'"},
      {"--xyz", "unrecognized option '--xyz'"},
      {"--json", "unrecognized option '--json'"},
      {"--encodings-list", "unrecognized option '--encodings-list'"},
  };
  for (const auto& [argument, error] : cases) EXPECT_EQ(parse({argument}).error, error);
}

TEST(Options, HelpAndVersionEndTheParsing) {
  EXPECT_TRUE(parse({"--help", "--foo"}).options.help);
  EXPECT_EQ(parse({"-h", "--foo"}).error, "");
  EXPECT_TRUE(parse({"-ih"}).options.help);
  EXPECT_TRUE(parse({"-hv", "--foo"}).options.help);
  // Had the -i been read, the error would be that it needs a FILE.
  Parsed version = parse({"--version", "-i"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version);
  EXPECT_FALSE(version.options.help);
  // Arguments are taken from left to right, so a bad option before --help is still reported.
  EXPECT_EQ(parse({"--foo", "--help"}).error, "unrecognized option '--foo'");
  // An operand beside it: the help would be all that a run of
  // "veilmark-page -h *.html" did.
  const std::pair<std::vector<const char*>, const char*> beside[] = {
      {{"-h", "a.html"}, "extra operand 'a.html' with --help"},
      {{"a.html", "--help"}, "extra operand 'a.html' with --help"},
      {{"--help", "-"}, "extra operand '-' with --help"},
      {{"-vh", "--", "-x.html"}, "extra operand '-x.html' with --help"},
      {{"--check", "--help", "-v"}, ""},
  };
  // An operand is refused on either side of the help option, even though an unknown option after
  // it goes unnoticed. No row may be empty, as its first argument labels a failure.
  for (const auto& [arguments, error] : beside) EXPECT_EQ(parse(arguments).error, error) << arguments[0];
}

// The last -j wins, and the number may be joined to the letter or be the next argument, also at
// the end of a cluster.
TEST(Options, Jobs) {
  const std::pair<std::vector<const char*>, unsigned> cases[] = {
      {{}, 0},  // not given: the program chooses
      {{"-j", "4"}, 4},
      {{"-j4", "x"}, 4},
      {{"-vj", "16"}, 16},
      {{"-j1", "-j", "3"}, 3},
      {{"--jobs=1024"}, 1024},
      {{"--jo", "2"}, 2},
  };
  for (const auto& [arguments, jobs] : cases) {
    Parsed parsed = parse(arguments);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.jobs, jobs);
  }
  // The table looks at the number alone. These two make sure that a joined number does not swallow
  // the file after it, and that a flag before j in the cluster still counts.
  EXPECT_EQ(parse({"-j4", "x"}).files, std::vector<std::string>{"x"});
  EXPECT_TRUE(parse({"-vj", "16"}).options.verbose);
}

// A --seed beyond 32 bits is an error, but SOURCE_DATE_EPOCH is reduced modulo 2^32. The longest
// value, 10^29, does not fit 64 bits either: it is 2^29 times 5^29, and 5^29 leaves 5 modulo 8,
// which gives 5 * 2^29 = 2684354560. With --seed given, even a malformed SOURCE_DATE_EPOCH is no
// error.
TEST(Options, Seed) {
  struct Case {
    std::initializer_list<const char*> arguments;
    const char* source_date_epoch;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {{"--seed", "0"}, nullptr, 0},
      {{"--seed=4294967295"}, nullptr, 4294967295u},
      {{"--seed", "007"}, nullptr, 7},
      {{"--seed=12", "--seed=13"}, nullptr, 13},
      {{"--seed=12"}, "99", 12},  // the option wins over the environment
      {{"--seed=12"}, "not a number", 12},
      {{}, "1700000000", 1700000000u},
      {{}, "4294967296", 0},  // modulo 2^32
      {{}, "4294967297", 1},
      {{}, "100000000000000000000000000000", 2684354560u},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.arguments, c.source_date_epoch);
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.seed_given);
    EXPECT_EQ(parsed.options.seed, c.seed);
  }
  // Digits alone are taken: a sign, a trailing letter or a leading space makes the value invalid.
  for (const char* value : {"abc", "-5", "12s", " 12"}) {
    EXPECT_EQ(parse({}, value).error, std::string("invalid SOURCE_DATE_EPOCH '") + value + "'");
  }
  // Empty is not set: a new seed on each run.
  Parsed empty = parse({}, "");
  EXPECT_EQ(empty.error, "");
  EXPECT_FALSE(empty.options.seed_given);
}

}  // namespace

namespace {

// The parser hands on whatever label it gets, so "x" passes here without an error.
TEST(Options, EncodingLabelUnchecked) {
  EXPECT_EQ(parse({"--encoding=latin1", "a.html"}).encoding, "latin1");
  EXPECT_EQ(parse({"--encoding", "x", "a.html"}).encoding, "x");
  // Looks at the pointer, since the copied string would be empty for an empty label too.
  EXPECT_EQ(parse({"a.html"}).options.encoding, nullptr);
  EXPECT_EQ(parse({"--encoding"}).error, "option '--encoding' requires an argument");
  // --seed and --encoding each keep their own argument.
  const Parsed both = parse({"--seed=7", "--encoding=utf-8"});
  EXPECT_EQ(both.options.seed, 7u);
  EXPECT_EQ(both.encoding, "utf-8");
}

}  // namespace

namespace {

TEST(Options, ReportsExclusionsAllowsAndOutput) {
  EXPECT_EQ(parse({"--check"}).options.format, ReportFormat::text);
  EXPECT_EQ(parse({"--check", "--format=json"}).options.format, ReportFormat::json);
  EXPECT_EQ(parse({"--check", "--format", "github"}).options.format, ReportFormat::github);
  // No --check here, yet the message is about the name: a bad value is reported ahead of the
  // missing --check.
  EXPECT_EQ(parse({"--format=xml"}).error, "invalid report format 'xml'");
  EXPECT_EQ(parse({"--format=JSON"}).error, "invalid report format 'JSON'");
  EXPECT_EQ(parse({"--format=json", "a.html"}).error, "--format needs --check");
  // Naming the default format is refused as well, so the parser has to know that --format was
  // given and cannot go by the value in format.
  EXPECT_EQ(parse({"--format=text", "-i", "a.html"}).error, "--format needs --check");

  // The three kinds are interleaved to show that each list keeps its own order, and that "--allow"
  // is taken as itself although "--allow-file" begins with it.
  const Parsed lists = parse({"--exclude=a/**", "--allow", "x@y.org", "--exclude", "*.map", "--allow-file=ok.txt",
                              "--allow=z@y.org", "site"});
  EXPECT_EQ(lists.excludes, (std::vector<std::string>{"a/**", "*.map"}));
  EXPECT_EQ(lists.allows, (std::vector<std::string>{"x@y.org", "z@y.org"}));
  EXPECT_EQ(lists.allow_files, (std::vector<std::string>{"ok.txt"}));
  EXPECT_EQ(lists.files, (std::vector<std::string>{"site"}));

  EXPECT_EQ(parse({"site"}).output, "");
  // The first element's type sets that of the list, so the other three can be bare braces. "--out"
  // is a shortened "--output", and "site" stays the one file wherever it stands.
  for (const auto& arguments : {std::vector<const char*>{"-o", "out", "site"}, {"-oout", "site"},
                                {"--output=out", "site"}, {"site", "--out", "out"}}) {
    const Parsed parsed = parse(arguments);
    EXPECT_EQ(parsed.output, "out");
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"site"}));
  }
  EXPECT_EQ(parse({"-o"}).error, "option requires an argument -- 'o'");
}

}  // namespace
