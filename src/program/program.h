// veilmark-page's whole command line: its options, its usage text, the
// pages that its operands stand for, their rewrite or report in order, its
// summary and its exit status.  Every host runs it, the native program and
// the npm package's alike, over the platform layer that the host gives.
#ifndef VEILMARK_PAGE_PROGRAM_H_
#define VEILMARK_PAGE_PROGRAM_H_

// Runs veilmark-page with argv[1] to argv[argc - 1], and with
// source_date_epoch the value of SOURCE_DATE_EPOCH (null when it is not
// set).  Writes to standard output and standard error, which it closes;
// returns the exit status: 0 if all went well, 1 if --check found an
// address, 2 for trouble.
int run_program(int argc, char* const argv[], const char* source_date_epoch);

#endif  // VEILMARK_PAGE_PROGRAM_H_
