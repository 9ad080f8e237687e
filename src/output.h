// One character to standard output, into the C runtime's buffer.  The tool
// is single-threaded, so where the runtime offers a write that skips the
// stream lock, that is the one to use: the lock would cost more than the
// character.
#ifndef VEILMARK_OUTPUT_H_
#define VEILMARK_OUTPUT_H_

#include <cstdio>

inline void put_byte(int c) {
#if defined(_WIN32)
  _putc_nolock(c, stdout);
#else
  putc_unlocked(c, stdout);
#endif
}

#endif  // VEILMARK_OUTPUT_H_
