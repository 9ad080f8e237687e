/*
 * Opens files for reading and answers what a path stands for, with separate branches for Windows
 * and POSIX. On POSIX, opening goes through open_beneath, and the descriptor is then wrapped in a
 * stream that the caller closes. Of the questions about a path, final_name first looks at the link
 * itself, while is_other_than_regular_file looks at its target.
 */
#include <sys/stat.h>

#include <cstdlib>

#include "files.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

FileStamp stamp_of_handle(void* handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return {};
  }
  FileStamp stamp;
  stamp.known = true;
  stamp.device = info.dwVolumeSerialNumber;
  // The file index comes in two 32-bit halves, joined here into one number.
  stamp.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // In 100 nanoseconds.
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime) * 100;
  return stamp;
}
#else
#include <fcntl.h>
#include <unistd.h>

#include "beneath.h"
#endif

std::string final_name(const char* path) {
#ifdef _WIN32
  // Links are rare there, and need privileges to make.
  return path;
#else
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // Given null, realpath allocates the result, which must be freed here.
  char* real = realpath(path, nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  free(real);
  return resolved;
#endif
}

#ifdef _WIN32
FILE* open_for_reading(const char* name, std::size_t) {
  return fopen(name, "rb");
}
#else
// Without waiting for a writer where a FIFO was put in the walked file's
// place: it is then read as empty.
FILE* open_for_reading(const char* name, std::size_t walked) {
  const int fd = open_beneath(name, walked, O_RDONLY | (walked != 0 ? O_NONBLOCK : 0));
  if (fd < 0) return nullptr;
  // Only the open must not wait; the reads that follow block as usual.
  if (walked != 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds.
  if (file == nullptr) close(fd);
  return file;
}
#endif

bool is_other_than_regular_file(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && (info.st_mode & S_IFMT) != S_IFREG;
}
