/*
 * Takes one run from its argument list to its exit status. The checks of the command line come
 * first, each made only when those before it found nothing, and a failed one ends the run with
 * status 2 before run_pages is called. A good command line prints the help or the version, or has
 * run_pages fill a Summary bound for standard error and a Report bound for standard output.
 * Standard output is closed after that, because a failed write may show only then and must
 * override the status the pages gave.
 */
#include "program.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config.h"
#include "core/output.h"
#include "html/encoding.h"
#include "options.h"
#include "output_folder.h"
#include "pages.h"
#include "platform/seed.h"
#include "platform/streams.h"
#include "platform/walk.h"
#include "platform/write_error.h"
#include "report.h"
#include "shown_name.h"
#include "summary.h"

namespace {

// Printed as it stands by fputs, not as a printf format, so a "%" added to it needs no doubling.
const char usage_text[] =
    "Usage: veilmark-page [OPTION]... [FILE]...\n"
    "Hides every e-mail address in HTML pages, feeds and other XML, JSON files\n"
    "and scripts from address harvesters, while browsers and readers get the same\n"
    "as before, and reports those in text files.  Writes each file to standard\n"
    "output.\n"
    "\n"
    "A FILE that is a folder, which -i, -o or --check must go with, stands for\n"
    "every file in it and in its folders that is read (*.html and *.htm pages,\n"
    "*.xml, *.rss, *.atom, *.json, *.webmanifest, *.js, *.txt, *.md, *.css...),\n"
    "in the order of their paths; the others are not read.  With no FILE, or\n"
    "when FILE is -, reads a page on standard input.  A FILE is read by the kind\n"
    "its name gives, as a page when the name gives none; one that its name or its\n"
    "bytes say is none that is read (an image, a font, an archive...) is left as\n"
    "it is.\n"
    "\n"
    "  -i, --in-place  rewrite each FILE in place; a FILE with nothing to hide\n"
    "                    is not written at all\n"
    "  -o, --output=OUT  write the rewritten site of one FOLDER to the folder\n"
    "                    OUT, the files it does not read copied, and leave\n"
    "                    FOLDER as it is\n"
    "      --check     change nothing: list each exposed address as\n"
    "                    FILE:LINE:COLUMN: ADDRESS: PLACE\n"
    "      --format=FORMAT  with --check, write the report as text (the\n"
    "                    default), as one JSON document (json), or as GitHub\n"
    "                    Actions' workflow commands for annotations (github)\n"
    "      --take-ownership  with -i, rewrite a FILE whose owner and group cannot be\n"
    "                    kept, which then becomes yours; without it that FILE is\n"
    "                    left as it is\n"
    "      --references-only  hide text with character references alone, no\n"
    "                    filler comment, for pages that a framework hydrates\n"
    "      --encoding=LABEL  read a page that declares no encoding (no byte order\n"
    "                    mark, no <meta charset>) in LABEL instead of UTF-8, or\n"
    "                    of windows-1252 for one that is not valid UTF-8\n"
    "      --exclude=GLOB  leave out the files and folders whose path below the\n"
    "                    folder FILE matches GLOB (*, ?, [a-z], ** for folders)\n"
    "      --allow=ADDRESS  leave ADDRESS as it is and never report it\n"
    "      --allow-file=FILE  the same for each address in FILE, one a line\n"
    "  -j, --jobs=N    read and rewrite up to N pages at once (1 to 1024); by\n"
    "                    default one for each processor when there is more than\n"
    "                    one page, the output and messages in order all the same\n"
    "  -v, --verbose   tell how many addresses each FILE had, the total, and how\n"
    "                    many files of each kind were read\n"
    "      --seed=N    draw the filler comments from the seed N (0 to 4294967295)\n"
    "                    instead of SOURCE_DATE_EPOCH (seconds since 1970, in\n"
    "                    decimal; empty counts as unset) or, without it, a new\n"
    "                    seed on each run\n"
    "  -h, --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "A veilmark.json in the folder FILE or its parents gives the same settings\n"
    "(exclude, allow, allowFile, referencesOnly); the command line's lists replace\n"
    "its lists.\n"
    "\n"
    "Exit status: 0 if all went well, 1 if --check found an address or a file\n"
    "that the syntax of its kind could not read, 2 if there was trouble (bad\n"
    "usage, a file that could not be read or written, or that is none that is\n"
    "read).\n";

// For a run with no FILE in a terminal, where nobody is typing a page:
// what the usual runs look like.
const char short_usage_text[] =
    "Usage: veilmark-page [OPTION]... [FILE]...\n"
    "  veilmark-page -i SITE        hide every address in the site's files, in place\n"
    "  veilmark-page -o OUT SITE    write the site, its addresses hidden, to OUT\n"
    "  veilmark-page --check SITE   list the addresses that are exposed\n"
    "  veilmark-page < IN > OUT     hide the addresses of a page on standard input\n"
    "Try 'veilmark-page --help' for more information.\n";

// What the operands' files say against the options: a folder's pages run
// together on standard output are of no use to anyone, and -o's folders
// must be apart.
std::string operands_error(const Options& options) {
  // Help and version read no operand, so a bad one beside them is no error.
  if (options.help || options.version) return "";
  // front() needs a list that is not empty: whenever output is set, files must hold an operand by
  // now.
  if (options.output != nullptr) return output_folder_error(options.files.front(), options.output);
  // With -i or --check a folder is a proper operand. Past this line the pages would go to standard
  // output, where one is refused.
  if (options.in_place || options.check) return "";
  for (const char* operand : options.files) {
    std::vector<std::string> names;
    std::string not_found;
    // An operand that cannot be expanded is passed over rather than refused, and the reason in
    // not_found is dropped: for_each_file expands operands as well and hands such a failure to
    // calls.trouble.
    if (std::string(operand) == "-" || !expand_operand(operand, &names, &not_found)) continue;
    for (const std::string& name : names) {
      if (is_folder(name.c_str())) {
        // The first folder ends the search, so one is named even when several were given.
        return shown_name(name) +
               ": a folder: add -i to rewrite its files in place, -o OUT to write the rewritten site to OUT, or "
               "--check to report";
      }
    }
  }
  return "";
}

}  // namespace

int run_program(int argc, char* const argv[], const char* source_date_epoch) {
  set_up_standard_streams();

  Options options;
  std::string error = parse_options(argc, argv, source_date_epoch, &options);
  // An empty error means that all is well so far. Each later check runs only on that condition, so
  // the first trouble found is the one told and is not overwritten.
  if (error.empty()) error = usage_error_in_lists(options);
  // A null encoding means that no label was given, which is no error; an empty answer for a given
  // label means that it is unknown.
  if (error.empty() && options.encoding != nullptr && encoding_for_label(options.encoding).empty()) {
    error = unknown_encoding_error(options.encoding);
  }
  // Last of the checks, as it looks at the file system and relies on options that have parsed.
  if (error.empty()) error = operands_error(options);
  if (!error.empty()) {
    // The error is an argument and not the format, since it can hold a file's name and so a "%".
    fprintf(stderr, "veilmark-page: %s\nTry 'veilmark-page --help' for more information.\n", error.c_str());
    return 2;
  }

  // Without an operand the page comes from standard input, and at a terminal the program would sit
  // waiting for it. A pipe or a redirected file passes this test and is read.
  if (options.no_operand && !options.help && !options.version && input_is_terminal()) {
    fputs(short_usage_text, stderr);
    return 2;
  }

  // Both stay 0 for help and version; run_pages sets them for a run over pages.
  int status = 0;
  int output_error = 0;
  // Help wins when both it and the version are asked for.
  if (options.help) {
    fputs(usage_text, stdout);
  } else if (options.version) {
    printf("veilmark-page %s\nCopyright (c) 2026 the veilmark developers\nLicense: MIT.\n", VEILMARK_VERSION);
  } else {
    // One seed for the whole run, drawn again from the start for each file:
    // a file's output then depends on its own bytes alone.
    const std::uint32_t seed = options.seed_given ? options.seed : platform_seed();
    // The summary goes to standard error so that its lines do not mix with the pages or the report
    // on standard output.
    Summary summary(options.check, options.verbose, stderr);
    Report report(options.format, stdout);
    status = run_pages(options, seed, summary, report, &output_error);
    // Called once, after the last page was added, since it writes the totals. Without the test for
    // --check, the JSON form would put an empty document after the rewritten pages.
    if (options.check) report.finish();
    // The report is all on standard output before the summary follows it.
    flush_standard_output();
    summary.finish();
  }

  // Buffered output may reach its file only at the close, so a full disk can first show here,
  // after every page seemed to be written.
  if (!close_stdout()) {
    // errno is read before fprintf can change it. An error kept by run_pages goes first: with
    // output_error at ENOSPC and errno at 0, the message gives the reason for ENOSPC.
    const int error = output_error != 0 ? output_error : errno;
    fprintf(stderr, "veilmark-page: write error: %s\n", write_error_reason(error));
    // Replaces even a 0 or 1 from run_pages, as the output may be incomplete.
    return 2;
  }
  return status;
}
