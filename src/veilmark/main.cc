// veilmark: writes its arguments as an HTML fragment that a browser shows as
// the same text, while the source holds none of its characters in plain form.
#include <cerrno>
#include <cstdio>

#include "platform/codeset.h"
#include "obfuscate.h"
#include "core/output.h"
#include "platform/write_error.h"

int main(int argc, char* argv[]) {
  // Some runtimes leave a console's standard output unbuffered, a system
  // call per character; the fragment has no line ends to flush at anyway.
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  // The locale is asked only where its answer matters: loading its tables
  // adds a sixth or so to the time of a start, and ASCII, the whole of most
  // addresses, reads the same in every encoding.
  const bool utf8 = !arguments_are_ascii(argc, argv) && locale_is_utf8();
  write_obfuscated_text(argc, argv, utf8 ? ArgumentEncoding::utf8 : ArgumentEncoding::bytes);
  if (!close_stdout()) {
    fprintf(stderr, "veilmark: write error: %s\n", write_error_reason(errno));
    return 1;
  }
  return 0;
}
