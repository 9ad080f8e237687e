#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "streams.h"

void set_up_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}
