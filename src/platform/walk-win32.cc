/*
 * Answers what a path names, lists a folder and expands an operand's wildcards through the
 * wide-character calls of the Windows API. list_folder and expand_operand share find_files, which
 * owns the search handle, drops "." and ".." and reports failures in *error; they differ in the
 * pattern they pass and in what they keep of an entry. No state lasts between calls, so folders
 * may be listed in any order here.
 */
#include <algorithm>
#include <cwchar>
#include <string>

#include "text-win32.h"
#include "walk.h"

std::string join_path(const std::string& folder, const std::string& name) {
  // "C:" takes the name directly: "C:page.html" is relative to that drive's current folder, while
  // "C:\page.html" starts at its root.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':')) {
    return folder + name;
  }
  return folder + '\\' + name;
}

bool is_folder(const char* path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has the folder bit set too, so without the first test a missing path
  // would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string file_identity(const char* path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and find_config asks for
  // the identity of folders.
  HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!ok) return "";
  // A file index is unique only within its volume, hence the serial number before it.
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow);
}

namespace {

bool is_dot_or_dot_dot(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// A symbolic link or junction is a reparse point: to a folder, it is not
// walked into, so that a link cannot lead the walk round in a circle.
FolderEntry::Kind kind_of(const WIN32_FIND_DATAW& found) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FolderEntry::file;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FolderEntry::other;
  return FolderEntry::folder;
}

// Calls found for each entry that pattern matches.  False with *error set
// when nothing matches or the listing fails.
template <typename Found>
bool find_files(const std::string& pattern, Found&& found, std::string* error) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(wide(pattern.c_str()).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    *error = system_reason(GetLastError());
    return false;
  }
  do {
    if (!is_dot_or_dot_dot(data.cFileName)) found(data);
  } while (FindNextFileW(search, &data));
  // Read before FindClose, which may set the last error itself.
  DWORD code = GetLastError();
  FindClose(search);
  if (code == ERROR_NO_MORE_FILES) return true;
  *error = system_reason(code);
  return false;
}

}  // namespace

bool list_folder(const std::string& path, std::size_t, std::vector<FolderEntry>* entries, std::string* error) {
  return find_files(
      join_path(path, "*"),
      [entries](const WIN32_FIND_DATAW& found) { entries->push_back({narrow(found.cFileName), kind_of(found)}); },
      error);
}

bool expand_operand(const char* operand, std::vector<std::string>* names, std::string* error) {
  const std::string text = operand;
  if (text.find_first_of("*?") == std::string::npos) {
    names->push_back(text);
    return true;
  }
  // The matches keep the operand's folder, as the user wrote it.
  const std::size_t end_of_folder = text.find_last_of("\\/:");
  const std::string folder = end_of_folder == std::string::npos ? "" : text.substr(0, end_of_folder + 1);
  std::vector<std::string> found;
  bool ok = find_files(
      text, [&found, &folder](const WIN32_FIND_DATAW& data) { found.push_back(folder + narrow(data.cFileName)); },
      error);
  // A pattern that matches only "." or ".." succeeds in find_files yet leaves nothing here.
  if (ok && found.empty()) {
    *error = system_reason(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::sort(found.begin(), found.end());
  // If the listing fails midway, the names found so far are still added, though the result is
  // false.
  names->insert(names->end(), found.begin(), found.end());
  return ok;
}
