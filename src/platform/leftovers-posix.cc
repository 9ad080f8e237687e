// A dead run's temporary file is told by four things, each of which a
// file that is not one lacks:
// - its name is exactly what make_temporary makes of ".veilmark-page-XXXXXX"
//   (six letters or digits in place of the X's);
// - it is a regular file with one name, not a symbolic link (which would
//   lead to someone else's file), a FIFO or a device;
// - it belongs to the user running this program, as a file that this
//   user's run made does;
// - no process holds its lock: every run holds an exclusive flock on each
//   of its temporary files from their making to their rename or removal
//   (make_temporary), and the system drops the lock when the process ends,
//   however it ends.  A lock taken here means that its writer is dead.
// Its size says nothing (a temporary file is anything from empty to the
// page's whole rewrite), nor its mode, which it takes from the page.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error_words.h"
#include "leftovers.h"

namespace {

constexpr std::string_view prefix = ".veilmark-page-";

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open descriptor closed when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool is_temporary_name(std::string_view name) {
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         std::all_of(name.begin() + prefix.size(), name.end(), is_letter_or_digit);
}

Leftover look_at_leftover(const std::string& path, bool remove, std::string* error) {
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  struct stat named;
  // lstat first: a device is never opened, as opening some has effects.
  if (!is_temporary_name(name) || lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      named.st_nlink != 1 || named.st_uid != geteuid()) {
    return Leftover::not_ours;
  }
  // O_NOFOLLOW: the name may have become a link since the lstat.
  const Descriptor file{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat opened;
  if (file.fd < 0 || fstat(file.fd, &opened) != 0 || !same_file(named, opened)) return Leftover::not_ours;
  if (flock(file.fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Leftover::in_use : Leftover::not_ours;
  if (!remove) return Leftover::left;
  // Still the file locked under that name, and while the lock is held no
  // run can have made a new one there (make_temporary looks again once it
  // holds the lock on what it made).
  if (lstat(path.c_str(), &named) != 0 || !same_file(named, opened)) return Leftover::not_ours;
  if (unlink(path.c_str()) != 0) {
    *error = std::string("cannot remove it: ") + error_words(errno);
    return Leftover::failed;
  }
  return Leftover::removed;
}
