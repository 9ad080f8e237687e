#include <unistd.h>

#include <cstdio>

#include "streams.h"

// The streams are binary already.
void set_up_standard_streams() {
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

bool input_is_terminal() {
  return isatty(STDIN_FILENO) != 0;
}
