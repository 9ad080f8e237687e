#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "replace-stream.h"
#include "replace.h"

namespace {

bool fail(std::string* error, const std::string& step, int saved_errno) {
  *error = step + ": " + std::strerror(saved_errno);
  return false;
}

// Where a new content has to go: the file itself, or the file a link points
// to, through any number of links.
bool resolve(const char* path, std::string* target, struct stat* info, std::string* error) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return fail(error, "cannot find the file", errno);
  *target = resolved;
  free(resolved);
  if (stat(target->c_str(), info) != 0) return fail(error, "cannot find the file", errno);
  if (!S_ISREG(info->st_mode)) {
    *error = "not a regular file";
    return false;
  }
  return true;
}

// A rename is only on disk once its folder is; an error here changes nothing
// the user could act on, so it is not reported.
void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool sync_file(FILE* out, std::string* error) {
  if (fsync(fileno(out)) == 0) return true;
  return fail(error, "cannot flush to disk", errno);
}

// Gives the temporary file the original's owner and permissions, then its
// new content.  Closes the stream in every case.
bool write_temporary(FILE* out, const struct stat& original, const std::function<void(FILE*)>& write,
                     std::string* error) {
  int fd = fileno(out);
  // The owner first: changing it clears the set-user-ID and set-group-ID
  // bits, which the mode below then restores.  Only root can give a file to
  // someone else, and a failure there is no reason to leave the page as it is.
  if ((original.st_uid != geteuid() || original.st_gid != getegid()) &&
      fchown(fd, original.st_uid, original.st_gid) != 0) {
    errno = 0;
  }
  if (fchmod(fd, original.st_mode & 07777) != 0) {
    int saved = errno;
    fclose(out);
    return fail(error, "cannot set the permissions", saved);
  }
  return write_and_close(out, write, sync_file, error);
}

}  // namespace

bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error) {
  std::string target;
  struct stat original;
  if (!resolve(path, &target, &original, error)) return false;

  std::string folder = target.substr(0, target.rfind('/'));
  // Not folder = "/", which GCC 12 wrongly warns about when it inlines it.
  if (folder.empty()) folder.push_back('/');
  std::string temporary = (folder == "/" ? "" : folder) + "/.veilmark-page-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(error, "cannot create a temporary file in " + folder, errno);
  FILE* out = fdopen(fd, "wb");
  if (out == nullptr) {
    int saved = errno;
    close(fd);
    unlink(temporary.c_str());
    return fail(error, "cannot write a temporary file", saved);
  }

  bool written;
  try {
    written = write_temporary(out, original, write, error);
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
  if (!written) {
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temporary.c_str());
    return fail(error, "cannot rename the temporary file over it", saved);
  }
  sync_folder(folder);
  return true;
}
