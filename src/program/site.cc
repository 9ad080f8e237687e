#include "site.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ascii.h"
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

// In a hidden folder, each file is given to calls.hidden.
void walk_folder(const std::string& folder, const SiteCalls& calls, bool in_hidden = false) {
  std::vector<FolderEntry> entries;
  std::string error;
  if (!list_folder(folder, &entries, &error)) {
    calls.trouble(folder, error);
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    const bool hidden = in_hidden || entry.name[0] == '.';
    if (hidden && (!calls.hidden || is_never_published(entry.name))) continue;
    const std::string path = join_path(folder, entry.name);
    if (entry.kind == FolderEntry::folder) {
      if (calls.folder) calls.folder(path);
      walk_folder(path, calls, hidden);
    } else if (entry.kind == FolderEntry::file) {
      (hidden ? calls.hidden : site_kind(entry.name).has_value() ? calls.file : calls.not_read)(path);
    }
  }
}

}  // namespace

void for_each_file(const char* operand, const SiteCalls& calls) {
  if (std::strcmp(operand, "-") == 0) {
    calls.file(operand);
    return;
  }
  std::vector<std::string> names;
  std::string error;
  if (!expand_operand(operand, &names, &error)) calls.trouble(operand, error);
  for (const std::string& name : names) {
    if (is_folder(name.c_str())) {
      walk_folder(name, calls);
    } else {
      calls.file(name);
    }
  }
}
