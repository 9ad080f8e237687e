// veilmark: writes its arguments as an HTML fragment that a browser shows as
// the same text, while the source holds none of its characters in plain form.
#include <cerrno>
#include <cstdio>

#include "obfuscate.h"
#include "write_error.h"

// A fragment that did not reach its destination must not look like success:
// a script building a page from it would publish an empty address.
static bool close_stdout() {
  if (fflush(stdout) != 0 || ferror(stdout)) return false;
  // Closing reports what the system deferred to close.  A standard output
  // that was never open only matters when something had to go through it,
  // and the flush above has already said so.
  return fclose(stdout) == 0 || errno == EBADF;
}

int main(int argc, char* argv[]) {
  // Some runtimes leave a console's standard output unbuffered, a system
  // call per character; the fragment has no line ends to flush at anyway.
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  write_obfuscated_text(argc, argv);
  if (!close_stdout()) {
    fprintf(stderr, "veilmark: write error: %s\n", write_error_reason(errno));
    return 1;
  }
  return 0;
}
