// The platform layer's files, folders and in-place replace for the
// WebAssembly module, over its JavaScript host's calls (host.h): what the
// native program does with POSIX's, step for step.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/random.h"
#include "host.h"
#include "platform/error_words.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/leftovers.h"
#include "platform/replace-steps.h"
#include "platform/walk.h"

namespace {

int stat_path(const std::string& path, bool follow_links, HostStatus* status) {
  return host_stat(path.data(), path.size(), follow_links ? 1 : 0, status);
}

// The host's bytes as a string, freed.
std::string taken(HostBytes bytes) {
  // The size comes from the host and not from a NUL, so a folder listing, which has NULs inside
  // it, is copied whole.
  std::string text(bytes.data, bytes.size);
  std::free(bytes.data);
  return text;
}

}  // namespace

FILE* open_for_reading(const char* name, std::size_t) {
  int fd;
  // The host hands its error number back as the return value; errno is how it gets out beside a
  // null stream.
  if (int failed = host_open(name, std::strlen(name), for_reading, &fd); failed != 0) {
    errno = failed;
    return nullptr;
  }
  FILE* in = fdopen(fd, "rb");
  // fdopen takes over the descriptor only when it succeeds, so on failure it is still open here
  // and would leak.
  if (in == nullptr) close(fd);
  return in;
}

std::string final_name(const char* path) {
  HostStatus status;
  HostBytes bytes;
  // Only a path that is itself a link is resolved. A missing file, a dangling link or a plain file
  // comes back as given, even where a folder above it is a link.
  if (stat_path(path, false, &status) != 0 || status.kind != HostStatus::link) return path;
  if (host_real_path(path, std::strlen(path), &bytes) != 0) return path;
  return taken(bytes);
}

bool is_other_than_regular_file(const char* path) {
  HostStatus status;
  // Links are followed, and a folder counts as other. A path that cannot be looked up gives false,
  // so a missing file is not reported as a special one.
  return stat_path(path, true, &status) == 0 && status.kind != HostStatus::regular;
}

std::string join_path(const std::string& folder, const std::string& name) {
  // Both "site" and "site/" joined with "a" give "site/a", and "/" gives "/a" rather than "//a".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

bool is_folder(const char* path) {
  HostStatus status;
  return stat_path(path, true, &status) == 0 && status.kind == HostStatus::folder;
}

std::string file_identity(const char* path) {
  HostStatus status;
  if (stat_path(path, true, &status) != 0) return "";
  // Two paths to one file, through links or hard links, give the same text. The colon keeps device
  // 1, inode 23 ("1:23") apart from device 12, inode 3 ("12:3"). Empty means that the lookup
  // failed, so two empty answers do not show the same file.
  return std::to_string(status.device) + ":" + std::to_string(status.inode);
}

namespace {

// As walk-posix.cc takes an entry whose kind the system does not say: a
// link is not followed.
FolderEntry::Kind kind_of(const std::string& path) {
  HostStatus status;
  // An entry that cannot be looked up is taken as a file, so it stays in the listing.
  if (stat_path(path, false, &status) != 0) return FolderEntry::file;
  if (status.kind == HostStatus::folder) return FolderEntry::folder;
  if (status.kind == HostStatus::link) return FolderEntry::link;
  return status.kind == HostStatus::regular ? FolderEntry::file : FolderEntry::other;
}

FolderEntry::Kind kind_of(char kind, const std::string& path) {
  switch (kind) {
    case HostStatus::folder:
      return FolderEntry::folder;
    case HostStatus::regular:
      return FolderEntry::file;
    case HostStatus::other:
      return FolderEntry::other;
    default:
      // Both a link's byte and the 4 for an unknown kind come here, at the cost of one more
      // lookup.
      return kind_of(path);
  }
}

}  // namespace

bool list_folder(const std::string& path, std::size_t, std::vector<FolderEntry>* entries, std::string* error) {
  HostBytes listed;
  if (int failed = host_list_folder(path.data(), path.size(), &listed); failed != 0) {
    *error = error_words(failed);
    return false;
  }
  const std::string listing = taken(listed);
  for (std::size_t at = 0; at < listing.size();) {
    // The search starts after the kind byte because a regular file's kind is itself 0. For the
    // bytes 0, 'a', 'b', 0 at position 0, end is 3, the name is the 2 bytes from 1, and the next
    // entry starts at 4.
    const std::size_t end = listing.find('\0', at + 1);
    std::string name = listing.substr(at + 1, end - at - 1);
    // The kind is settled before the name is moved from, as its lookup may need the name.
    const FolderEntry::Kind kind = kind_of(listing[at], join_path(path, name));
    entries->push_back({std::move(name), kind});
    at = end + 1;
  }
  return true;
}

bool expand_operand(const char* operand, std::vector<std::string>* names, std::string*) {
  // The operand is taken as it stands, with no pattern expanded, so this cannot fail.
  names->push_back(operand);
  return true;
}

int resolve_links(const char* path, std::string* resolved) {
  HostBytes bytes;
  if (int failed = host_real_path(path, std::strlen(path), &bytes); failed != 0) return failed;
  *resolved = taken(bytes);
  return 0;
}

// node:fs has no descriptors for folders: the folder is its path.
int open_folder(const char* path, std::size_t, Folder* folder, std::string* name) {
  const std::string whole = path;
  const std::size_t slash = whole.rfind('/');
  // "a/b.html" gives the folder "a", and "b.html" gives ".". "/b.html" needs its own case, since
  // the text before its slash is empty.
  folder->path = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
  *name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  return 0;
}

void close_folder(const Folder&) {}

int file_status(const Folder& folder, const std::string& name, FileStatus* status) {
  HostStatus host;
  // Links are not followed, so a link is reported as not regular and gets a default stamp.
  if (int failed = stat_path(join_path(folder.path, name), false, &host); failed != 0) return failed;
  FileStamp stamp;
  if (host.kind == HostStatus::regular) {
    stamp = {true, host.device, host.inode, host.size, host.modified};
  }
  *status = {host.kind == HostStatus::regular, host.mode & 07777, host.owner, host.group, stamp};
  return 0;
}

// As mkstemp makes one: six letters or digits, drawn again while the name
// is taken.
int create_temporary(const Folder& folder, std::string* name, int* fd) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  Random random(host_clock());
  const std::size_t end = name->size();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The last six characters are overwritten on each attempt, so the name must have at least six,
    // or end - 6 wraps. Taking 1 from sizeof leaves the closing NUL out of the draw, for 62
    // characters.
    for (std::size_t i = end - 6; i < end; ++i) (*name)[i] = letters[random.next() % (sizeof letters - 1)];
    const std::string path = join_path(folder.path, *name);
    const int failed = host_open(path.data(), path.size(), new_for_writing, fd);
    // Only a taken name is worth another draw; success and every other error end the loop at once.
    // Two runs seeded in the same millisecond draw the same names, and this is what parts them.
    if (failed != EEXIST) return failed;
  }
  return EEXIST;
}

FILE* stream_for_writing(int fd) {
  return fdopen(fd, "wb");
}

void close_descriptor(int fd) {
  close(fd);
}

int give_owner(int fd, const FileStatus& original) {
  std::uint32_t owner, group;
  host_owner(&owner, &group);
  // Giving a file to another owner usually needs privilege, so the call is made only when the
  // original's owner or group differs from the process's own.
  if (original.owner == owner && original.group == group) return 0;
  return host_fchown(fd, original.owner, original.group);
}

// node:fs has no calls for them.
int copy_extended_attributes(const Folder&, const std::string&, int, std::string*) {
  return 0;
}

int give_mode(int fd, unsigned mode) {
  return host_fchmod(fd, mode);
}

int sync_descriptor(int fd) {
  return host_fsync(fd);
}

int rename_file(const Folder& folder, const std::string& from, const std::string& to) {
  const std::string old_path = join_path(folder.path, from), new_path = join_path(folder.path, to);
  return host_rename(old_path.data(), old_path.size(), new_path.data(), new_path.size());
}

void remove_file(const Folder& folder, const std::string& name) {
  const std::string path = join_path(folder.path, name);
  host_unlink(path.data(), path.size());
}

void sync_folder(const Folder& folder) {
  int fd;
  // A folder that cannot be opened or synced is passed over, as there is no way to report it from
  // here.
  if (host_open(folder.path.data(), folder.path.size(), folder_to_sync, &fd) != 0) return;
  host_fsync(fd);
  close(fd);
}

bool make_folder(const std::string& path, bool* made, std::string* error) {
  // The folder starts open to its owner alone; give_mode_of can then copy another's permissions to
  // it.
  const int failed = host_mkdir(path.data(), path.size(), 0700);
  *made = failed == 0;
  if (*made) return true;
  HostStatus status;
  // A folder already there, or a link to one, is success with *made false. Anything else in the
  // way is reported as ENOTDIR, which says more than that the name exists.
  if (failed == EEXIST && stat_path(path, true, &status) == 0 && status.kind == HostStatus::folder) return true;
  *error = std::string("cannot make the folder: ") + error_words(failed == EEXIST ? ENOTDIR : failed);
  return false;
}

bool give_mode_of(const std::string& path, const std::string& like, std::string* error) {
  HostStatus status;
  int failed = stat_path(like, true, &status);
  // The mask keeps the permission, set-ID and sticky bits and drops the file type. A failed lookup
  // skips this call, so the message gives the first error.
  if (failed == 0) failed = host_chmod(path.data(), path.size(), status.mode & 07777);
  if (failed == 0) return true;
  *error = std::string("cannot set the permissions: ") + error_words(failed);
  return false;
}

// node:fs has no lock that a later run could test, so no temporary file is
// certainly a dead run's: none is named, and the walk leaves them out.
bool is_temporary_name(std::string_view) {
  return false;
}

Leftover look_at_leftover(const std::string&, bool, std::string*) {
  return Leftover::not_ours;
}
