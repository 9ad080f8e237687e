// Folders made for a copy of a site, and the permissions that a file or
// folder takes from another.  Each platform supplies its own
// (folders-posix.cc, folders-win32.cc, the WebAssembly host's).
#ifndef VEILMARK_FOLDERS_H_
#define VEILMARK_FOLDERS_H_

#include <string>

// Makes the folder at path, open to its owner alone until it takes its
// permissions with give_mode_of; *made says whether it was made or was
// there already.  False with *error set when there is no folder there at
// the end.
bool make_folder(const std::string& path, bool* made, std::string* error);

// Gives the file or folder at path the permission bits of the one at like
// (on Windows, where a folder's attributes do not restrict it, nothing).
bool give_mode_of(const std::string& path, const std::string& like, std::string* error);

#endif  // VEILMARK_FOLDERS_H_
