#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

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

FolderEntry::Kind kind_of(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return FolderEntry::file;
  if (S_ISDIR(info.st_mode)) return FolderEntry::folder;
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0) return FolderEntry::file;
  return S_ISREG(info.st_mode) ? FolderEntry::file : FolderEntry::other;
}

// The kind from the entry alone where the system says it, as Linux and the
// BSDs do for most file systems: a site of 10,000 pages otherwise costs
// 10,000 calls to lstat before its first page is read.  A link is still
// followed, to know what it stands for.
FolderEntry::Kind kind_of(const dirent& entry, const std::string& path) {
#ifdef DT_UNKNOWN
  switch (entry.d_type) {
    case DT_DIR:
      return FolderEntry::folder;
    case DT_REG:
      return FolderEntry::file;
    case DT_UNKNOWN:
    case DT_LNK:
      break;
    default:
      return FolderEntry::other;
  }
#else
  (void)entry;
#endif
  return kind_of(path);
}

}  // namespace

bool list_folder(const std::string& path, std::vector<FolderEntry>* entries, std::string* error) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries->push_back({name, kind_of(*entry, join_path(path, name))});
    errno = 0;
  }
  int saved = errno;
  closedir(folder);
  if (saved != 0) *error = std::strerror(saved);
  return saved == 0;
}

bool expand_operand(const char* operand, std::vector<std::string>* names, std::string*) {
  names->push_back(operand);
  return true;
}
