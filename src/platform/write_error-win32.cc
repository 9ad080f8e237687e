#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "write_error.h"

// The runtime maps only ERROR_BROKEN_PIPE to EPIPE.  A write to a pipe whose
// reader has gone fails with ERROR_NO_DATA on Windows and with
// ERROR_PIPE_NOT_CONNECTED under Wine, which the runtime reports as EINVAL,
// "Invalid argument": words that send the user looking for a wrong option.
static bool closed_pipe(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

const char* write_error_reason(int saved_errno) {
  // Only for EINVAL: the last error of some earlier call must not reword a
  // full disk.
  if (saved_errno == EINVAL && closed_pipe(GetLastError())) return std::strerror(EPIPE);
  return std::strerror(saved_errno);
}
