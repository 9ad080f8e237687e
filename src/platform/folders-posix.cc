/*
 * Makes folders with mkdir and copies permission bits with stat and chmod, putting failures into
 * words from errno.
 */
#include <sys/stat.h>

#include <cerrno>

#include "error_words.h"
#include "folders.h"

bool make_folder(const std::string& path, bool* made, std::string* error) {
  *made = mkdir(path.c_str(), 0700) == 0;
  if (*made) return true;
  // Saved before stat can overwrite errno.
  const int failed = errno;
  struct stat info;
  // stat follows links, so a link to a folder passes; a plain file gives ENOTDIR.
  if (failed == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  *error = std::string("cannot make the folder: ") + error_words(failed == EEXIST ? ENOTDIR : failed);
  return false;
}

bool give_mode_of(const std::string& path, const std::string& like, std::string* error) {
  struct stat info;
  if (stat(like.c_str(), &info) != 0 || chmod(path.c_str(), info.st_mode & 07777) != 0) {
    *error = std::string("cannot set the permissions: ") + error_words(errno);
    return false;
  }
  return true;
}
