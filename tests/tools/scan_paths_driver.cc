// The differential test's driver: every page on standard input read as
// veilmark-page reads it and read whole, in both forms, in the encoding
// that veilmark-page finds for it.  Each page is its length in decimal, a
// line feed and its bytes.  A line on standard output for each page whose
// readings differ ("page N: ...", N from 0); exit status 1 if there is one,
// 2 for input that is not pages.
//
//     page_scan_paths [--seed N] < pages
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan_paths.h"

namespace {

// The next page off standard input into page; false at the end.
bool read_page(std::string& page) {
  std::size_t length;
  const int read = scanf("%zu", &length);
  if (read == EOF) return false;
  if (read != 1 || getchar() != '\n') {
    fputs("page_scan_paths: not a length and a line feed\n", stderr);
    exit(2);
  }
  page.resize(length);
  if (fread(page.data(), 1, length, stdin) != length) {
    fputs("page_scan_paths: a page shorter than its length\n", stderr);
    exit(2);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 1;
  if (argc == 3 && strcmp(argv[1], "--seed") == 0) {
    seed = static_cast<std::uint32_t>(strtoul(argv[2], nullptr, 10));
  } else if (argc != 1) {
    fputs("usage: page_scan_paths [--seed N] < pages\n", stderr);
    return 2;
  }
  int status = 0;
  std::string page;
  for (std::size_t index = 0; read_page(page); ++index) {
    for (const TextForm form : {TextForm::filler_after_at_sign, TextForm::references_only}) {
      const std::string difference = scan_difference(page, form, seed);
      if (difference.empty()) continue;
      printf("page %zu: %s%s\n", index, difference.c_str(),
             form == TextForm::references_only ? " (--references-only)" : "");
      status = 1;
      break;
    }
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    perror("page_scan_paths: standard output");
    return 2;
  }
  return status;
}
