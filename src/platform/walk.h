// What a file system holds under a name: whether it is a folder, what a
// folder lists, and on Windows the names that an operand's wildcards match.
// Each platform supplies its own (walk-posix.cc, walk-win32.cc).
#ifndef VEILMARK_WALK_H_
#define VEILMARK_WALK_H_

#include <cstddef>
#include <string>
#include <vector>

// An entry's path: the folder's path, the platform's separator unless the
// folder's path ends in one, and the entry's name.
std::string join_path(const std::string& folder, const std::string& name);

// Whether path names a folder, following symbolic links.
bool is_folder(const char* path);

// What tells the file at path from every other: the same for each path to
// it (through a symbolic link, or another hard link), empty when there is
// no file to open.
std::string file_identity(const char* path);

struct FolderEntry {
  enum Kind {
    file,    // a regular file
    folder,  // a folder itself, not a link to one
    link,    // a symbolic link, to whatever it leads, which is not followed
    other,   // a FIFO, a device, a socket
  };
  std::string name;
  Kind kind;
};

// The entries of a folder, apart from "." and "..", in no particular order.
// False with *error set if it cannot be read.  walked is where the walk's
// part of path begins, after the folder operand (files.h): on a system with
// POSIX's calls the folders from there on are opened without following a
// link, each through the one above it, so that no path is longer than a
// name.  The walk lists a folder's folders right after it (depth first),
// on one thread; the folders above the last one listed stay open (a
// bounded number of them) until the next operand's walk.
bool list_folder(const std::string& path, std::size_t walked, std::vector<FolderEntry>* entries, std::string* error);

// The names that operand stands for: on Windows, where the shell leaves
// wildcards to the program, every file or folder that its * and ? match,
// in order of their names; elsewhere, where the shell expands them, the
// operand itself.  False with *error set when nothing matches.
bool expand_operand(const char* operand, std::vector<std::string>* names, std::string* error);

#endif  // VEILMARK_WALK_H_
