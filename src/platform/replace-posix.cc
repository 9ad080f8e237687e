#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include "beneath.h"
#include "replace-steps.h"
#include "temporaries.h"

int resolve_links(const char* path, std::string* resolved) {
  char* real = realpath(path, nullptr);
  if (real == nullptr) return errno;
  *resolved = real;
  free(real);
  return 0;
}

int open_folder(const char* path, std::size_t walked, Folder* folder, std::string* name) {
  const std::string_view whole = path;
  const std::size_t slash = whole.rfind('/');
  folder->path = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(whole.substr(0, slash));
  folder->fd = open_folder_beneath(path, walked, name);
  return folder->fd < 0 ? errno : 0;
}

void close_folder(const Folder& folder) {
  if (folder.fd >= 0) close(folder.fd);
}

int file_status(const Folder& folder, const std::string& name, FileStatus* status) {
  struct stat info;
  if (fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *status = {S_ISREG(info.st_mode), static_cast<unsigned>(info.st_mode & 07777), info.st_uid, info.st_gid,
             S_ISREG(info.st_mode) ? stamp_of(info) : FileStamp()};
  return 0;
}

// The place where this thread's temporary file is remembered (a thread
// makes one at a time), from its making to its rename or removal.
thread_local int temporary_place = -1;

int create_temporary(const Folder& folder, std::string* name, int* fd) {
  return make_temporary(folder.fd, name, fd, &temporary_place);
}

FILE* stream_for_writing(int fd) {
  return fdopen(fd, "wb");
}

void close_descriptor(int fd) {
  close(fd);
}

int give_owner(int fd, const FileStatus& original) {
  if (original.owner == geteuid() && original.group == getegid()) return 0;
  return fchown(fd, original.owner, original.group) != 0 ? errno : 0;
}

#ifdef __linux__
namespace {

// The names flistxattr gives, each ended by a NUL.  Those of namespaces the
// process may not read (trusted.* but for root) are not among them.
int copy_attributes_of(int from, int fd, std::string* name) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t listed = flistxattr(from, names.data(), names.size());
    if (listed >= 0) {
      names.resize(static_cast<std::size_t>(listed));
      break;
    }
    if (errno != ERANGE) return errno;  // ERANGE: one was added meanwhile
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
    *name = &names[at];
    ssize_t size = fgetxattr(from, name->c_str(), nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(from, name->c_str(), value.data(), value.size());
    }
    if (size < 0) return errno;
    if (fsetxattr(fd, name->c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) return errno;
  }
  return 0;
}

}  // namespace

// The original opened without following a link, and without waiting for
// a writer where a FIFO was put in its place.
int copy_extended_attributes(const Folder& folder, const std::string& name, int fd, std::string* attribute) {
  const int from = openat(folder.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return errno;
  const int failed = copy_attributes_of(from, fd, attribute);
  close(from);
  return failed;
}
#else
// Elsewhere the calls differ from system to system; none are copied.
int copy_extended_attributes(const Folder&, const std::string&, int, std::string*) {
  return 0;
}
#endif

int give_mode(int fd, unsigned mode) {
  return fchmod(fd, mode) != 0 ? errno : 0;
}

int sync_descriptor(int fd) {
  return fsync(fd) != 0 ? errno : 0;
}

// Forgotten once the name is gone: a signal in between removes a name that
// no file has.
int rename_file(const Folder& folder, const std::string& from, const std::string& to) {
  if (renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) != 0) return errno;
  forget_temporary(temporary_place);
  temporary_place = -1;
  return 0;
}

void remove_file(const Folder& folder, const std::string& name) {
  unlinkat(folder.fd, name.c_str(), 0);
  forget_temporary(temporary_place);
  temporary_place = -1;
}

void sync_folder(const Folder& folder) {
  fsync(folder.fd);
}
