// A file's bytes, and what a name stands for, as the program reads them.
// read_file is the same on every host (files-stdio.cc) over the stream
// that each opens (files-libc.cc for the native ones, the WebAssembly
// host's over its JavaScript host's calls).
#ifndef VEILMARK_FILES_H_
#define VEILMARK_FILES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/bytes.h"

// What tells whether a file is still the one that was read: the same file
// (device and inode, where the system has them), neither longer nor
// shorter, and not written since (its modification time, in nanoseconds
// where the system keeps them).
struct FileStamp {
  bool known = false;  // false for standard input, and what is not a regular file
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified = 0;

  bool operator==(const FileStamp&) const = default;
};

struct stat;
// A regular file's stamp from what stat says of it.
FileStamp stamp_of(const struct stat& info);
#ifdef _WIN32
// The stamp of the file open as handle, from what the system says of it
// (stat there gives no file index and whole seconds): its volume's serial
// number, its file index, its size and its last write time.  Not known
// for a folder or a reparse point.
FileStamp stamp_of_handle(void* handle);
#endif

// A file that a folder's walk found is read without following a symbolic
// link below the folder: walked is where the walk's part of its path
// begins ("site/a/b.html" of "site" has it at 5), and 0 for a named file,
// whose links are followed (beneath.h).  A host without links ignores it.

// The whole of the file at name, or of standard input for "-", as bytes,
// and where stamp is given the file's stamp as it was opened.  False with
// *error the words of why it could not be read.
bool read_file(const char* name, Bytes* bytes, std::string* error, FileStamp* stamp = nullptr,
               std::size_t walked = 0);

// The file at name opened for reading bytes, or null with errno set.
FILE* open_for_reading(const char* name, std::size_t walked = 0);

// The name that path leads to where it is a symbolic link, its links
// followed ("site/x.html" linked to "../app.js" gives the script's own
// path); path itself where it is none, or the link leads nowhere.  A file
// is read as the kind its own name says, not as the link's name says.
std::string final_name(const char* path);

// Whether path, links followed, names something other than a regular file:
// a FIFO, a device, a folder.  False for a regular file, and for a name
// with nothing behind it, whose reading then says why.
bool is_other_than_regular_file(const char* path);

#endif  // VEILMARK_FILES_H_
