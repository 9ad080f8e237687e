#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "codeset.h"

bool locale_is_utf8() {
  // A locale that is not installed cannot be set: the program runs in "C"
  // then, as any other would, and that is not UTF-8.
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Back to "C" at once: the character set is all that is wanted of the
  // user's locale, and nothing else (the character classes, the
  // multibyte functions, the words of an error) may change with it.
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}
