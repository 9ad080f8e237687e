// One character into the C runtime's buffer for a stream.  Both programs are
// single-threaded, so where the runtime offers a write that skips the stream
// lock, that is the one to use: the lock would cost more than the character.
#ifndef VEILMARK_OUTPUT_H_
#define VEILMARK_OUTPUT_H_

#include <cstdio>

inline void put_byte(int c, FILE* out) {
#if defined(_WIN32)
  _putc_nolock(c, out);
#else
  putc_unlocked(c, out);
#endif
}

#endif  // VEILMARK_OUTPUT_H_
