// veilmark-page: rewrites whole HTML pages so that every e-mail address in
// them is hidden from harvesters, while browsers show the page as before.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "encoding.h"
#include "options.h"
#include "output.h"
#include "page.h"
#include "random.h"
#include "replace.h"
#include "seed.h"
#include "site.h"
#include "sniff.h"
#include "streams.h"
#include "summary.h"
#include "write_error.h"

static const char usage_text[] =
    "Usage: veilmark-page [OPTION]... [FILE]...\n"
    "Hides every e-mail address in HTML pages from address harvesters, while\n"
    "browsers show the pages as before.  Writes each page to standard output.\n"
    "\n"
    "A FILE that is a folder stands for every *.html and *.htm page in it and in\n"
    "its folders, in the order of their paths.  With no FILE, or when FILE is -,\n"
    "reads standard input.  A FILE that is not an HTML page, by its name or its\n"
    "bytes, is left as it is.\n"
    "\n"
    "  -i, --in-place  rewrite each FILE in place; a FILE with nothing to hide\n"
    "                    is not written at all\n"
    "      --check     change nothing: list each exposed address as\n"
    "                    FILE:LINE:COLUMN: ADDRESS: PLACE\n"
    "      --references-only  hide text with character references alone, no\n"
    "                    filler comment, for pages that a framework hydrates\n"
    "      --encoding=LABEL  read a page that declares no encoding (no byte order\n"
    "                    mark, no <meta charset>) in LABEL instead of UTF-8\n"
    "  -v, --verbose   tell how many addresses each FILE had, and the total\n"
    "      --seed=N    draw the filler comments from the seed N (0 to 4294967295)\n"
    "                    instead of SOURCE_DATE_EPOCH (seconds since 1970, in\n"
    "                    decimal; empty counts as unset) or, without it, a new\n"
    "                    seed on each run\n"
    "  -h, --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "Exit status: 0 if all went well, 1 if --check found an address, 2 if there\n"
    "was trouble (bad usage, a file that could not be read or written, or that\n"
    "is not an HTML page).\n";

static void warn(const std::string& name, const std::string& reason) {
  fprintf(stderr, "veilmark-page: %s: %s\n", name.c_str(), reason.c_str());
}

// The whole of a file or of standard input, as bytes.
static bool read_page(const char* name, std::string* page) {
  bool standard_input = std::strcmp(name, "-") == 0;
  FILE* in = standard_input ? stdin : fopen(name, "rb");
  if (in == nullptr) {
    warn(name, strerror(errno));
    return false;
  }
  // A file's size known beforehand keeps the page to one allocation: a
  // page that grows in steps would need up to three times its size.
  struct stat info;
  if (!standard_input && fstat(fileno(in), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) {
    page->reserve(static_cast<size_t>(info.st_size));
  }
  // Static, not on the stack: 64 KiB is a whole WebAssembly stack by
  // default, and the page module's sources are built for one too.
  static char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, in)) > 0) page->append(buffer, count);
  bool ok = !ferror(in);
  if (!ok) warn(name, strerror(errno));
  if (!standard_input) fclose(in);
  return ok;
}

// In place only a regular file is replaced; a FIFO is not even read, as
// that would take its data from whoever writes to it.
static bool is_regular_file(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0 || (info.st_mode & S_IFMT) == S_IFREG) return true;
  warn(name, "not a regular file");
  return false;
}

// 0, 1 for a --check that found an address, 2 for trouble.
static int process(const char* name, const Options& options, std::uint32_t seed, Summary& summary) {
  if (options.in_place && !is_regular_file(name)) return 2;
  std::string page;
  if (!read_page(name, &page)) return 2;
  if (std::string why = why_refused(name, page); !why.empty()) {
    warn(name, why);
    return 2;
  }
  // The page's encoding, as a browser determines it.  In any other than
  // UTF-8 and windows-1252 the bytes beyond ASCII are left as they are and
  // addresses of ASCII alone are hidden, which -v says.
  const PageEncoding encoding = page_encoding(page, options.encoding != nullptr ? options.encoding : "");
  const ByteEncoding bytes = byte_encoding(encoding.name);
  if (bytes == ByteEncoding::unread) summary.encoding_not_read(name, encoding.name);
  const TextForm form = options.references_only ? TextForm::references_only : TextForm::filler_after_at_sign;
  std::vector<Finding> findings = find_page_addresses(page, form, bytes);
  if (options.check) {
    std::size_t reported = write_check_report(name, page, findings, stdout);
    summary.add(name, findings);
    return reported > 0 ? 1 : 0;
  }

  auto write = [&](FILE* out) {
    seed_random(seed);
    write_rewritten_page(page, findings, out, bytes);
  };
  if (!options.in_place) {
    write(stdout);
  } else if (rewrite_changes(findings)) {
    // An untouched file keeps its time stamp, so that a site's upload skips
    // it.
    std::string error;
    if (!replace_file(name, write, &error)) {
      warn(name, error);
      return 2;
    }
  }
  summary.add(name, findings);
  return 0;
}

// process, with whatever it throws (memory that ran out, most likely) made
// the file's failure: the file is left as it was, and the next one is read.
static int process_or_fail(const char* name, const Options& options, std::uint32_t seed, Summary& summary) {
  try {
    return process(name, options, seed, summary);
  } catch (const std::bad_alloc&) {
    warn(name, strerror(ENOMEM));
  } catch (const std::exception& exception) {
    warn(name, exception.what());
  }
  return 2;
}

int main(int argc, char* argv[]) {
  use_binary_standard_streams();
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
#ifdef SIGXFSZ
  // Past a file-size limit a write then fails, and the temporary file is
  // removed, instead of the signal ending the program with it left behind.
  signal(SIGXFSZ, SIG_IGN);
#endif

  Options options;
  std::string error = parse_options(argc, argv, getenv("SOURCE_DATE_EPOCH"), &options);
  if (error.empty() && options.encoding != nullptr && encoding_for_label(options.encoding).empty()) {
    error = std::string("unknown encoding '") + options.encoding + "'";
  }
  if (!error.empty()) {
    fprintf(stderr, "veilmark-page: %s\nTry 'veilmark-page --help' for more information.\n", error.c_str());
    return 2;
  }

  int status = 0;
  if (options.help) {
    fputs(usage_text, stdout);
  } else if (options.version) {
    printf("veilmark-page %s\nCopyright (c) 2026 the veilmark developers\nLicense: MIT.\n", VEILMARK_VERSION);
  } else {
    // One seed for the whole run, drawn again from the start for each file:
    // a file's output then depends on its own bytes alone.
    const std::uint32_t seed = options.seed_given ? options.seed : platform_seed();
    Summary summary(options.check, options.verbose, stderr);
    for (const char* operand : options.files) {
      for_each_page(
          operand,
          [&](const std::string& name) {
            status = std::max(status, process_or_fail(name.c_str(), options, seed, summary));
          },
          [&](const std::string& name, const std::string& reason) {
            warn(name, reason);
            status = 2;
          });
    }
    // The report is all on standard output before the summary follows it.
    fflush(stdout);
    summary.finish();
  }

  if (!close_stdout()) {
    fprintf(stderr, "veilmark-page: write error: %s\n", write_error_reason(errno));
    return 2;
  }
  return status;
}
