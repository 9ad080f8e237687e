#include "codeset.h"

// Windows hands a console program its arguments in the ANSI code page, one
// byte a character in windows-1252, whose byte values a browser shows as
// the same letters: the bytes are written as they come, as veilmark.exe
// has always written them.
bool locale_is_utf8() {
  return false;
}
