// Output through the C runtime's streams, as both programs write it.
#ifndef VEILMARK_OUTPUT_H_
#define VEILMARK_OUTPUT_H_

#include <cerrno>
#include <cstdio>

// One character into the stream's buffer.  In both programs a stream is
// written by one thread alone, so where the runtime offers a write that
// skips the stream lock, that is the one to use: the lock would cost more
// than the character.
inline void put_byte(int c, FILE* out) {
#if defined(_WIN32)
  _putc_nolock(c, out);
#else
  putc_unlocked(c, out);
#endif
}

// Flushes and closes standard output, false if anything written to it did not
// get through (errno then says why).  Output that did not reach its
// destination must not look like success: a script building a page from it
// would publish it empty.
inline bool close_stdout() {
  if (fflush(stdout) != 0 || ferror(stdout)) return false;
  // Closing reports what the system deferred to close.  A standard output
  // that was never open only matters when something had to go through it,
  // and the flush above has already said so.
  return fclose(stdout) == 0 || errno == EBADF;
}

#endif  // VEILMARK_OUTPUT_H_
