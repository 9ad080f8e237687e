#include <sys/stat.h>

#include <cstdlib>

#include "files.h"

std::string final_name(const char* path) {
#ifdef _WIN32
  // Links are rare there, and need privileges to make.
  return path;
#else
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* real = realpath(path, nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  free(real);
  return resolved;
#endif
}

FILE* open_for_reading(const char* name) {
  return fopen(name, "rb");
}

bool is_other_than_regular_file(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG;
}
