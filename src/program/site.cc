#include "site.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ascii.h"
#include "platform/walk.h"

bool is_page_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot);
  return equals_ignoring_case(extension, ".html") || equals_ignoring_case(extension, ".htm");
}

namespace {

void walk_folder(const std::string& folder, const std::function<void(const std::string&)>& page,
                 const std::function<void(const std::string&, const std::string&)>& trouble) {
  std::vector<FolderEntry> entries;
  std::string error;
  if (!list_folder(folder, &entries, &error)) {
    trouble(folder, error);
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const FolderEntry& entry : entries) {
    if (entry.name[0] == '.') continue;
    const std::string path = join_path(folder, entry.name);
    if (entry.kind == FolderEntry::folder) {
      walk_folder(path, page, trouble);
    } else if (entry.kind == FolderEntry::file && is_page_name(entry.name)) {
      page(path);
    }
  }
}

}  // namespace

void for_each_page(const char* operand, const std::function<void(const std::string&)>& page,
                   const std::function<void(const std::string&, const std::string&)>& trouble) {
  if (std::strcmp(operand, "-") == 0) {
    page(operand);
    return;
  }
  std::vector<std::string> names;
  std::string error;
  if (!expand_operand(operand, &names, &error)) trouble(operand, error);
  for (const std::string& name : names) {
    if (is_folder(name.c_str())) {
      walk_folder(name, page, trouble);
    } else {
      page(name);
    }
  }
}
