#include "replace-stream.h"

#include <cerrno>

#include "core/thrown.h"
#include "write_error.h"

bool write_and_close(FILE* out, const std::function<void(FILE*)>& write, bool (*sync)(FILE*, std::string*),
                     std::string* error) {
  errno = 0;
  cleaning_up_on_throw([&] { write(out); }, [&] { fclose(out); });
  // Flushed before the sync, or part of the page would reach the disk only
  // after it.
  if (fflush(out) != 0 || ferror(out)) {
    int saved = errno != 0 ? errno : EIO;
    fclose(out);
    *error = std::string("write error: ") + write_error_reason(saved);
    return false;
  }
  if (!sync(out, error)) {
    fclose(out);
    return false;
  }
  if (fclose(out) != 0) {
    *error = std::string("write error: ") + write_error_reason(errno);
    return false;
  }
  return true;
}
