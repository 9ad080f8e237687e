// Files that a folder's walk found, opened through the folders above them
// one at a time, each without following a symbolic link: a folder or a
// file swapped for a link after the walk listed it then leads nowhere
// outside the site, and no path is ever longer than one name, however
// deep the tree.  The systems with POSIX's calls have it.
#ifndef VEILMARK_BENEATH_H_
#define VEILMARK_BENEATH_H_

#include <cstddef>
#include <string>

// walked is where the walk's own part of path begins: "site/a/b.html" of
// the operand "site" has it at 5, and its "a" and "b.html" are opened
// without following a link, "site" as it is named.  0 for a named file,
// whose links are followed.

// The descriptor of the folder that holds the file at path, and in *name
// the file's name in it; -1 with errno set.
int open_folder_beneath(const char* path, std::size_t walked, std::string* name);

// The file at path opened with flags (a walked one with O_NOFOLLOW too);
// -1 with errno set.
int open_beneath(const char* path, std::size_t walked, int flags);

#endif  // VEILMARK_BENEATH_H_
