// A page read as veilmark-page reads it, up to the piece that holds its
// last candidate, against the same page read whole: what the fuzz target
// and the differential test's driver require to be the same.  For the
// tests only: open_memstream is POSIX.
#ifndef VEILMARK_SCAN_PATHS_H_
#define VEILMARK_SCAN_PATHS_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "find/rewrite.h"

// What write puts on the stream it is given.  A failure to make or close
// the stream in memory throws std::runtime_error.
std::string written_to_memory(const std::function<void(FILE*)>& write);

// Empty if the two readings of the page in the form, each through
// rewrite_page in the encoding that veilmark-page finds for the page, give
// the same findings, the same rewrite (with the seed) and the same --check
// report; otherwise what differs first, and where.
std::string scan_difference(std::string_view page, TextForm form, std::uint32_t seed);

#endif  // VEILMARK_SCAN_PATHS_H_
