#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "replace-steps.h"
#include "temporaries.h"

int resolve_links(const char* path, std::string* resolved) {
  char* real = realpath(path, nullptr);
  if (real == nullptr) return errno;
  *resolved = real;
  free(real);
  return 0;
}

int file_status(const std::string& path, FileStatus* status) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno;
  *status = {S_ISREG(info.st_mode), static_cast<unsigned>(info.st_mode & 07777), info.st_uid, info.st_gid};
  return 0;
}

// The place where this thread's temporary file is remembered (a thread
// makes one at a time), from its making to its rename or removal.
thread_local int temporary_place = -1;

int create_temporary(std::string* name, int* fd) {
  *fd = mkstemp(name->data());
  if (*fd < 0) return errno;
  temporary_place = remember_temporary(*name);
  return 0;
}

FILE* stream_for_writing(int fd) {
  return fdopen(fd, "wb");
}

void close_descriptor(int fd) {
  close(fd);
}

void give_owner(int fd, const FileStatus& original) {
  if ((original.owner != geteuid() || original.group != getegid()) && fchown(fd, original.owner, original.group) != 0) {
    errno = 0;
  }
}

int give_mode(int fd, unsigned mode) {
  return fchmod(fd, mode) != 0 ? errno : 0;
}

int sync_descriptor(int fd) {
  return fsync(fd) != 0 ? errno : 0;
}

// Forgotten once the name is gone: a signal in between removes a name that
// no file has.
int rename_file(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return errno;
  forget_temporary(temporary_place);
  temporary_place = -1;
  return 0;
}

void remove_file(const std::string& path) {
  unlink(path.c_str());
  forget_temporary(temporary_place);
  temporary_place = -1;
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
