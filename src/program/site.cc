#include "site.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ascii.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/walk.h"
#include "sniff.h"

bool is_page_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot);
  return equals_ignoring_case(extension, ".html") || equals_ignoring_case(extension, ".htm");
}

std::optional<FileKind> site_kind(std::string_view name) {
  if (is_page_name(name)) return FileKind::page;
  const std::optional<FileKind> kind = kind_by_name(name);
  if (kind == FileKind::page) return std::nullopt;
  return kind;
}

namespace {

// What no server publishes: a version control system's own folders (or a
// worktree's .git file), and the temporary file of a rewrite that was cut
// short.
bool is_never_published(const std::string& name) {
  constexpr std::string_view names[] = {".git", ".hg", ".svn", ".bzr", ".jj", ".pijul"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names) ||
         name.starts_with(".veilmark-page-");
}

// A named file's name as the patterns read it, its folders split by "/"
// on Windows too.
std::string slashed(std::string name) {
#ifdef _WIN32
  std::replace(name.begin(), name.end(), '\\', '/');
#endif
  return name;
}

bool excluded(std::string_view path, std::span<const Glob> excludes) {
  return std::any_of(excludes.begin(), excludes.end(), [path](const Glob& glob) { return glob.matches(path); });
}

// A folder of the walk, listed, and how far the walk has come in it.
struct Listed {
  std::size_t path_size;  // the length of its path
  bool hidden;            // it or a folder above it is hidden or excluded
  std::vector<FolderEntry> entries;
  std::size_t next = 0;
};

// A folder's entries in the order of their names; walked as list_folder's.
bool list_in_order(const std::string& folder, std::size_t walked, std::vector<FolderEntry>* entries,
                   std::string* error) {
  if (!list_folder(folder, walked, entries, error)) return false;
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// The folder at path listed onto the walk's stack; its trouble told
// instead where it cannot be.  walked is where the path below the operand
// begins.
void list_onto(std::vector<Listed>& stack, const std::string& path, std::size_t walked, bool hidden,
               const SiteCalls& calls) {
  std::vector<FolderEntry> entries;
  std::string error;
  if (!list_in_order(path, walked, &entries, &error)) {
    calls.trouble(path, error);
    return;
  }
  stack.push_back({path.size(), hidden, std::move(entries)});
}

// The walk of the folder operand, depth first, on a stack rather than by
// recursion: a tree 100,000 deep would overflow the thread's stack.  Only
// the path of the folder being walked is kept, each folder's its first
// path_size bytes, as a tree that deep has paths of megabytes.  What is
// hidden or excluded, and all that is in such a folder, is given to
// calls.hidden, which -o copies as it is, or else left out.
void walk_folder(const std::string& operand, const SiteCalls& calls, std::span<const Glob> excludes) {
  std::string path = operand;
  const std::size_t walked = join_path(operand, "").size();  // where the path below begins
  std::vector<Listed> stack;
  list_onto(stack, path, path.size(), false, calls);
  while (!stack.empty()) {
    Listed& folder = stack.back();
    if (folder.next == folder.entries.size()) {
      stack.pop_back();
      continue;
    }
    const FolderEntry& entry = folder.entries[folder.next++];
    path.resize(folder.path_size);
    path = join_path(path, entry.name);
    if (calls.leftover && entry.kind == FolderEntry::file && is_temporary_name(entry.name)) {
      calls.leftover(path);
      continue;
    }
    const std::string_view below = std::string_view(path).substr(walked);
    const bool hidden = folder.hidden || entry.name[0] == '.' || (!excludes.empty() && excluded(below, excludes));
    if (hidden && (!calls.hidden || is_never_published(entry.name))) continue;
    if (entry.kind == FolderEntry::folder) {
      if (calls.folder) calls.folder(path);
      list_onto(stack, path, walked, hidden, calls);  // which may move folder and entry
    } else if (entry.kind == FolderEntry::file) {
      (hidden ? calls.hidden : site_kind(entry.name).has_value() ? calls.file : calls.not_read)(path);
    } else if (entry.kind == FolderEntry::link && !hidden && calls.link) {
      calls.link(path);
    }
  }
}

// A file that an operand's wildcard matched, on Windows, where the program
// expands them: what a walk of its folder would read, is read, and the rest
// is counted as not read, so that "*.*" is the folder's files as "." gives
// them, not a .png to refuse.
void matched_file(const std::string& name, const SiteCalls& calls) {
  const std::string_view base = std::string_view(name).substr(name.find_last_of("\\/:") + 1);
  if (base.empty() || base[0] == '.') return;
  (site_kind(base).has_value() ? calls.file : calls.not_read)(name);
}

}  // namespace

void for_each_file(const char* operand, const SiteCalls& calls, std::span<const Glob> excludes) {
  if (std::strcmp(operand, "-") == 0) {
    calls.file(operand);
    return;
  }
  std::vector<std::string> names;
  std::string error;
  if (!expand_operand(operand, &names, &error)) calls.trouble(operand, error);
  // A match of a wildcard is never the operand itself, which holds a "*"
  // or "?" that no name on Windows can.
  const bool matched = names.size() != 1 || names.front() != operand;
  for (const std::string& name : names) {
    if (is_folder(name.c_str())) {
      walk_folder(name, calls, excludes);
    } else if (excluded(slashed(name), excludes)) {
      continue;
    } else if (matched) {
      matched_file(name, calls);
    } else {
      calls.file(name);
    }
  }
}

std::string folder_beside(const char* operand) {
  if (std::strcmp(operand, "-") == 0 || is_folder(operand)) return "";
  const std::string target = final_name(operand);
#ifdef _WIN32
  const std::size_t end = target.find_last_of("\\/:");
#else
  const std::size_t end = target.rfind('/');
#endif
  if (end == std::string::npos) return ".";
  // "/x.html" is in "/", "c:x.html" in "c:", "c:\\x.html" in "c:\\".
  const bool root = end == 0 || target[end] == ':' || (end == 2 && target[1] == ':');
  return target.substr(0, root ? end + 1 : end);
}

void for_each_leftover(const std::string& folder, const SiteCalls& calls) {
  std::vector<FolderEntry> entries;
  if (std::string error; !list_in_order(folder, folder.size(), &entries, &error)) return;
  for (const FolderEntry& entry : entries) {
    if (entry.kind == FolderEntry::file && is_temporary_name(entry.name)) calls.leftover(join_path(folder, entry.name));
  }
}
