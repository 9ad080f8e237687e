// The steps of replace_file on a system with POSIX's calls (replace.cc):
// the system's own (replace-posix.cc), or the WebAssembly host's over its
// JavaScript host's node:fs.  Each returns 0 or the error number of what
// failed.
#ifndef VEILMARK_REPLACE_STEPS_H_
#define VEILMARK_REPLACE_STEPS_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "files.h"

struct FileStatus {
  bool regular = false;
  unsigned mode = 0;  // the permission bits, 07777 of them
  unsigned owner = 0, group = 0;
  FileStamp stamp;  // known for a regular file
};

// The folder that a file is replaced in: its path for messages, and where
// the system has them its descriptor, through which the file is looked at,
// the temporary file made and renamed, so that a folder or file swapped
// for a symbolic link meanwhile takes nothing anywhere else.
struct Folder {
  std::string path;
  int fd = -1;
};

// The path with every symbolic link in it followed, as realpath gives it.
int resolve_links(const char* path, std::string* resolved);
// The folder that holds the file at path, opened as beneath.h opens it,
// and in *name the file's name there.
int open_folder(const char* path, std::size_t walked, Folder* folder, std::string* name);
void close_folder(const Folder& folder);
// What the file name in folder is, a symbolic link not followed.
int file_status(const Folder& folder, const std::string& name, FileStatus* status);
// A new file in folder, whose XXXXXX at the end of *name are replaced by
// letters that no file there has yet, readable and writable by its owner
// alone; *fd is its descriptor.
int create_temporary(const Folder& folder, std::string* name, int* fd);
// The descriptor as a stream for writing bytes, or null with errno set.
FILE* stream_for_writing(int fd);
void close_descriptor(int fd);
// Gives the file the original's owner and group where they are not the
// process's own.
int give_owner(int fd, const FileStatus& original);
// Copies the extended attributes of the file name in folder (a POSIX ACL is
// one) to the file; *attribute is the one that could not be copied.
int copy_extended_attributes(const Folder& folder, const std::string& name, int fd, std::string* attribute);
int give_mode(int fd, unsigned mode);
int sync_descriptor(int fd);
// The file from in folder renamed to to there.
int rename_file(const Folder& folder, const std::string& from, const std::string& to);
void remove_file(const Folder& folder, const std::string& name);
// A rename is only on disk once its folder is; an error here changes
// nothing the user could act on, so it is not reported.
void sync_folder(const Folder& folder);

#endif  // VEILMARK_REPLACE_STEPS_H_
