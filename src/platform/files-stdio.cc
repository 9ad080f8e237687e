#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <cstring>

#include "error_words.h"
#include "files.h"

// Windows keeps whole seconds, and no inode that stat can give.
FileStamp stamp_of(const struct stat& info) {
  FileStamp stamp;
  stamp.known = true;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
#ifdef _WIN32
  stamp.modified = static_cast<std::int64_t>(info.st_mtime) * 1000000000;
#else
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  return stamp;
}

bool read_file(const char* name, Bytes* bytes, std::string* error, FileStamp* stamp, std::size_t walked) {
  const bool standard_input = std::strcmp(name, "-") == 0;
  FILE* in = standard_input ? stdin : open_for_reading(name, walked);
  if (in == nullptr) {
    *error = error_words(errno);
    return false;
  }
  // A file's size known beforehand keeps the page to one allocation, read
  // into straight: a page that grows in steps would need up to three times
  // its size.  What a file that grows meanwhile has more is read after it.
  struct stat info;
  if (!standard_input && fstat(fileno(in), &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG) {
#ifdef _WIN32
    if (stamp != nullptr) *stamp = stamp_of_handle(reinterpret_cast<void*>(_get_osfhandle(fileno(in))));
#else
    if (stamp != nullptr) *stamp = stamp_of(info);
#endif
    const auto size = static_cast<size_t>(info.st_size);
    bytes->added(fread(bytes->room(size), 1, size, in));
  }
  // Static, not on the stack: 64 KiB is a whole WebAssembly stack by
  // default.  One for each thread, as -j reads pages on several.
  static thread_local char buffer[65536];
  size_t count;
  // At the end, as a terminal's Ctrl-D ends it, no more is read: another
  // read would wait for a second one.
  while (!ferror(in) && !feof(in) && (count = fread(buffer, 1, sizeof buffer, in)) > 0) bytes->append(buffer, count);
  const bool ok = !ferror(in);
  if (!ok) *error = error_words(errno);
  if (!standard_input) fclose(in);
  return ok;
}
