// The words for an error number in the program's messages, as the GNU C
// library words them ("No such file or directory").  The native builds
// take their C library's own; the WebAssembly host has a table of glibc's,
// since the WASI C library words some of them otherwise.
#ifndef VEILMARK_ERROR_WORDS_H_
#define VEILMARK_ERROR_WORDS_H_

const char* error_words(int error);

#endif  // VEILMARK_ERROR_WORDS_H_
