// The steps of replace_file on a system with POSIX's calls (replace.cc):
// the system's own (replace-posix.cc), or the WebAssembly host's over its
// JavaScript host's node:fs.  Each returns 0 or the error number of what
// failed.
#ifndef VEILMARK_REPLACE_STEPS_H_
#define VEILMARK_REPLACE_STEPS_H_

#include <cstdio>
#include <string>

#include "files.h"

struct FileStatus {
  bool regular = false;
  unsigned mode = 0;  // the permission bits, 07777 of them
  unsigned owner = 0, group = 0;
  FileStamp stamp;  // known for a regular file
};

// The path with every symbolic link in it followed, as realpath gives it.
int resolve_links(const char* path, std::string* resolved);
// What stat says of the file at path.
int file_status(const std::string& path, FileStatus* status);
// A new file at *name, whose XXXXXX at the end are replaced by letters that
// no file there has yet, readable and writable by its owner alone; *fd is
// its descriptor.
int create_temporary(std::string* name, int* fd);
// The descriptor as a stream for writing bytes, or null with errno set.
FILE* stream_for_writing(int fd);
void close_descriptor(int fd);
// Gives the file the original's owner and group where they are not the
// process's own.
int give_owner(int fd, const FileStatus& original);
// Copies the extended attributes of the file at path (a POSIX ACL is one)
// to the file; *name is the one that could not be copied.
int copy_extended_attributes(const std::string& path, int fd, std::string* name);
int give_mode(int fd, unsigned mode);
int sync_descriptor(int fd);
int rename_file(const std::string& from, const std::string& to);
void remove_file(const std::string& path);
// A rename is only on disk once its folder is; an error here changes
// nothing the user could act on, so it is not reported.
void sync_folder(const std::string& folder);

#endif  // VEILMARK_REPLACE_STEPS_H_
