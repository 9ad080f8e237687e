// The temporary files that an earlier run left beside the pages when it was
// killed before it could remove them (kill -9, a crash, a power cut), told
// from everything else by what is certainly this program's own.  Each
// platform supplies its own (leftovers-posix.cc, leftovers-win32.cc, the
// WebAssembly host's, which tells none).
#ifndef VEILMARK_LEFTOVERS_H_
#define VEILMARK_LEFTOVERS_H_

#include <string>
#include <string_view>

// Whether name (a file's name, without its folder) is the kind that this
// platform's replace_file gives its temporary files.
bool is_temporary_name(std::string_view name);

enum class Leftover {
  not_ours,  // a file merely named like one, or a link, or another user's
  in_use,    // a temporary file that a live run is still writing
  left,      // a dead run's: found, and left where it is
  removed,   // a dead run's, removed
  failed,    // a dead run's that could not be removed; *error says why
};

// What the file at path is, and with remove a dead run's removed.  Only a
// file that is certainly a dead run's temporary file is ever removed.
Leftover look_at_leftover(const std::string& path, bool remove, std::string* error);

#endif  // VEILMARK_LEFTOVERS_H_
