#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "streams.h"
#include "text-win32.h"

void set_up_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

// Not _isatty, which says yes to the NUL device too.
bool input_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
