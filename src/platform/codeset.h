// The character set in which the program's arguments arrive, where the
// system says which it is (codeset-posix.cc, codeset-win32.cc).
#ifndef VEILMARK_CODESET_H_
#define VEILMARK_CODESET_H_

// Whether the user's locale (LC_ALL, LC_CTYPE or LANG) has UTF-8 as its
// character set.  The program itself stays in the "C" locale, so that
// nothing else it does follows the user's.
bool locale_is_utf8();

#endif  // VEILMARK_CODESET_H_
