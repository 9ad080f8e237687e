#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "walk.h"

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

bool is_folder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string file_identity(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return "";
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folders from the operand down to the one listed last, each opened
// through the one above it.  The walk goes depth first on one thread, so
// the folder listed next is one right below one of these.  A folder whose
// folders have all been opened is let go, as it is needed no more: a chain
// of folders, however deep, holds two or three.  Of the others, each is
// held open while it is among the last 32, and every 32nd for good: the
// descriptors held stay under 32 plus a 32nd of the depth (190 for a tree
// 5,000 deep with a second folder at each level), and a folder let go is
// opened again through at most 31.
struct Held {
  std::size_t end;      // its path is the deepest one's up to here
  std::size_t name_at;  // where its own name begins there
  int fd;
  std::size_t folders_left = 0;  // of its folders, those not yet opened
};
std::vector<Held> branch;
std::string deepest;  // the path of the branch's last folder
constexpr std::size_t kept = 32;

void let_go(Held& held) {
  if (held.fd >= 0) close(held.fd);
  held.fd = -1;
}

// Whether held is the folder that holds path.
bool holds(const Held& held, const std::string& path) {
  return path.size() > held.end && path.compare(0, held.end, deepest, 0, held.end) == 0 &&
         (deepest[held.end - 1] == '/' || path[held.end] == '/') &&
         path.find('/', held.end + 1) == std::string::npos;
}

int open_below(int folder, std::size_t name_at, std::size_t end) {
  return openat(folder, deepest.substr(name_at, end - name_at).c_str(), folder_flags | O_NOFOLLOW);
}

// The descriptor of the branch's folder at depth, opened again through
// the nearest one above it that is held.
int descriptor(std::size_t depth) {
  std::size_t from = depth;
  while (branch[from].fd < 0 && from > 0) --from;
  for (std::size_t at = from + 1; at <= depth && branch[at - 1].fd >= 0; ++at) {
    branch[at].fd = open_below(branch[at - 1].fd, branch[at].name_at, branch[at].end);
    if (at - 1 != from && (at - 1) % kept != 0) let_go(branch[at - 1]);
  }
  return branch[depth].fd;
}

// The folder at path opened and put at the end of the branch: the operand
// as named, a folder below it without following a link.
int open_on_branch(const std::string& path, std::size_t walked) {
  if (walked >= path.size()) {
    for (Held& held : branch) let_go(held);
    branch.clear();
    deepest = path;
    branch.push_back({path.size(), 0, open(path.c_str(), folder_flags)});
    return branch.back().fd;
  }
  while (branch.size() > 1 && !holds(branch.back(), path)) {
    let_go(branch.back());
    branch.pop_back();
  }
  if (branch.empty() || !holds(branch.back(), path)) {
    errno = ENOENT;
    return -1;
  }
  const int parent = descriptor(branch.size() - 1);
  if (parent < 0) return -1;
  deepest = path;
  const std::size_t name_at = path.rfind('/') + 1;
  branch.push_back({path.size(), name_at, open_below(parent, name_at, path.size())});
  Held& above = branch[branch.size() - 2];
  if (above.folders_left > 0 && --above.folders_left == 0) let_go(above);
  if (branch.size() > kept) {
    const std::size_t old = branch.size() - 1 - kept;
    if (old % kept != 0) let_go(branch[old]);
  }
  return branch.back().fd;
}

// The kind from the entry alone where the system says it, as Linux and the
// BSDs do for most file systems: a site of 10,000 pages otherwise costs
// 10,000 calls to fstatat before its first page is read.
FolderEntry::Kind kind_of(int folder, const dirent& entry) {
  struct stat info;
#ifdef DT_UNKNOWN
  switch (entry.d_type) {
    case DT_DIR:
      return FolderEntry::folder;
    case DT_REG:
      return FolderEntry::file;
    case DT_LNK:
      return FolderEntry::link;
    case DT_UNKNOWN:
      break;
    default:
      return FolderEntry::other;
  }
#endif
  if (fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return FolderEntry::file;
  if (S_ISDIR(info.st_mode)) return FolderEntry::folder;
  if (S_ISLNK(info.st_mode)) return FolderEntry::link;
  return S_ISREG(info.st_mode) ? FolderEntry::file : FolderEntry::other;
}

}  // namespace

bool list_folder(const std::string& path, std::size_t walked, std::vector<FolderEntry>* entries, std::string* error) {
  const int fd = open_on_branch(path, walked);
  DIR* folder = fd < 0 ? nullptr : fdopendir(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (folder == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries->push_back({name, kind_of(fd, *entry)});
    errno = 0;
  }
  int saved = errno;
  closedir(folder);
  for (const FolderEntry& entry : *entries) branch.back().folders_left += entry.kind == FolderEntry::folder;
  if (saved != 0) *error = std::strerror(saved);
  return saved == 0;
}

bool expand_operand(const char* operand, std::vector<std::string>* names, std::string*) {
  names->push_back(operand);
  return true;
}
