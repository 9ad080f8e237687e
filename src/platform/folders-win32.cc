/*
 * Makes folders with CreateDirectoryW under default security, which takes its access from the
 * parent folder; copying a mode just succeeds.
 */
#include "folders.h"
#include "text-win32.h"

bool make_folder(const std::string& path, bool* made, std::string* error) {
  *made = CreateDirectoryW(wide(path.c_str()).c_str(), nullptr);
  if (*made) return true;
  // Read before GetFileAttributesW can replace the last error.
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide(path.c_str()).c_str());
  // A plain file at path is reported as ERROR_DIRECTORY.
  if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  *error = std::string("cannot make the folder: ") + system_reason(code == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : code);
  return false;
}

bool give_mode_of(const std::string&, const std::string&, std::string*) {
  return true;
}
