#include <cstring>

#include "write_error.h"

const char* write_error_reason(int saved_errno) {
  return std::strerror(saved_errno);
}
