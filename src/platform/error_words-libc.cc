/*
 * Passes the error number to the C library's own strerror.
 */
#include <cstring>

#include "error_words.h"

const char* error_words(int error) {
  return std::strerror(error);
}
