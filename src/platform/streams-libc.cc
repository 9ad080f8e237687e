/*
 * Pushes stdout's buffered bytes out through the C library's fflush.
 */
#include <cstdio>

#include "streams.h"

void flush_standard_output() {
  fflush(stdout);
}
