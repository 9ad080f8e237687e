// The pages of a veilmark-page run: each operand's pages, read, rewritten
// or checked on as many threads as the run has, and written out in the
// order of the run, each page's messages before its output.
#ifndef VEILMARK_PAGE_PAGES_H_
#define VEILMARK_PAGE_PAGES_H_

#include <cstdint>

#include "options.h"
#include "report.h"
#include "summary.h"

// Every page that the options' operands stand for, with the seed of the
// run's filler comments, each added to the summary (and with --check to
// the report) once it is written out.
// Returns 0, 1 if --check found an address, 2 if there was trouble.
// *output_error is errno's value where standard output first failed, on
// whichever thread wrote to it then, or 0: the thread that closes standard
// output may not have the error in its own errno.
int run_pages(const Options& options, std::uint32_t seed, Summary& summary, Report& report, int* output_error);

#endif  // VEILMARK_PAGE_PAGES_H_
