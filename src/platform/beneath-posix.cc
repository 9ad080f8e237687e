/*
 * Opens a walked file by going down from the operand's folder one name at a time, each opened
 * relative to the descriptor before it. A parent is closed once its child has been tried, and the
 * caller owns the descriptor returned. A failed step ends the descent with -1 and that step's
 * errno.
 */
#include "beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folder's descriptor, *at closed either way.
int open_below(int* at, std::string_view name) {
  const int fd = openat(*at, std::string(name).c_str(), folder_flags | O_NOFOLLOW);
  // close may overwrite errno, which must still tell why openat failed.
  const int saved = errno;
  close(*at);
  *at = -1;
  errno = saved;
  return fd;
}

}  // namespace

int open_folder_beneath(const char* path, std::size_t walked, std::string* name) {
  const std::string_view whole = path;
  const std::size_t slash = whole.rfind('/');
  *name = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
  if (walked == 0 || slash == std::string_view::npos || slash < walked) {
    // A named file, or one right in the operand: its folder as named.
    const std::string folder(slash == std::string_view::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash));
    return open(folder.c_str(), folder_flags);
  }
  int fd = open(std::string(whole.substr(0, walked)).c_str(), folder_flags);
  // For "site/a/b.html" with walked 5, slash is 6: "a" is opened, at becomes 7 and the loop ends.
  for (std::size_t at = walked; fd >= 0 && at < slash;) {
    const std::size_t end = whole.find('/', at);
    fd = open_below(&fd, whole.substr(at, end - at));
    at = end + 1;
  }
  return fd;
}

int open_beneath(const char* path, std::size_t walked, int flags) {
  if (walked == 0) return open(path, flags | O_CLOEXEC);
  std::string name;
  int folder = open_folder_beneath(path, walked, &name);
  if (folder < 0) return -1;
  const int fd = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  const int saved = errno;
  close(folder);
  errno = saved;
  return fd;
}
