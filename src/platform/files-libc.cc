#include <sys/stat.h>

#include "files.h"

FILE* open_for_reading(const char* name) {
  return fopen(name, "rb");
}

bool is_other_than_regular_file(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG;
}
