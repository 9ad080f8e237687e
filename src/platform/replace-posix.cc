#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "replace-steps.h"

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

int create_temporary(std::string* name, int* fd) {
  *fd = mkstemp(name->data());
  return *fd < 0 ? errno : 0;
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

int rename_file(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

void remove_file(const std::string& path) {
  unlink(path.c_str());
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
