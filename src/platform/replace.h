// Gives a file a new content without ever leaving it half written: the new
// content goes to a temporary file beside the real one, which is flushed to
// disk and then renamed over it.  Each platform supplies its own
// (replace-posix.cc, replace-win32.cc).
#ifndef VEILMARK_REPLACE_H_
#define VEILMARK_REPLACE_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "files.h"

// Calls write with the temporary file's stream, then puts the temporary file
// in place of the file at path, with the original's permissions.  A symbolic
// link stays a link: its target is what gets replaced.  On failure the file
// at path is left as it was, the temporary file is removed, and *error says
// which step failed and why.  What write throws is thrown on, the temporary
// file removed first.
//
// The replacement gets the file's owner and group, and its extended
// attributes (its ACL among them) where the system has them; a file whose
// owner and group cannot be given to it (only root can give a file away)
// or whose attributes cannot be copied is left as it is.
struct Replacing {
  // The stamp read_file gave as the file was read: the file must still be
  // that one just before the rename, as a page that another program has
  // written to or renamed a new file over since would otherwise lose what
  // it wrote.  If it is not, the file is left as it is, and *error says
  // "changed while it was being rewritten; left as it is".
  const FileStamp* read = nullptr;
  // The replacement may belong to the process where the file's owner and
  // group cannot be kept, as sed -i does.
  bool owner_may_change = false;
  // Where the part of path that a folder's walk found begins (files.h): no
  // link is followed from there, and the file is looked at and renamed
  // through its folder's descriptor.  0 for a named file, whose links are.
  std::size_t walked = 0;
};
bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error,
                  const Replacing& how = {});

// Puts a new file at path through a temporary file beside it, as
// replace_file does, with the permissions of the file at like (its mode;
// on Windows its attributes) and the process's own owner.  A file at path
// is replaced, a symbolic link there itself and not what it points to.
// write returns false, with *error set, to leave path as it was: a copy
// whose source could not be read to its end must not take its place.
// like_walked is like's walked, as Replacing's.
bool write_file_like(const char* path, const char* like, std::size_t like_walked,
                     const std::function<bool(FILE*)>& write, std::string* error);

#endif  // VEILMARK_REPLACE_H_
