#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "replace-stream.h"
#include "replace.h"
#include "text-win32.h"

namespace {

bool fail(std::string* error, const char* step, DWORD code) {
  *error = std::string(step) + ": " + system_reason(code);
  return false;
}

// The file behind the name, with any symbolic link followed, and its
// attributes.
bool resolve(const char* path, std::wstring* target, DWORD* attributes, std::string* error) {
  HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error, "cannot find the file", GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  wchar_t resolved[32768];
  DWORD length = 0;
  bool ok = GetFileInformationByHandle(file, &info) &&
            (length = GetFinalPathNameByHandleW(file, resolved, 32768, FILE_NAME_NORMALIZED)) > 0 && length < 32768;
  DWORD code = GetLastError();
  CloseHandle(file);
  if (!ok) return fail(error, "cannot find the file", code);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "not a regular file";
    return false;
  }
  target->assign(resolved, length);
  *attributes = info.dwFileAttributes;
  return true;
}

// A name in the folder that no file has yet, created in the same step that
// tests it.  The thread is in the name, as -j rewrites pages of one folder
// on many threads in the same tick.
HANDLE create_temporary(const std::wstring& folder, std::wstring* temporary) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *temporary = folder + L"\\.veilmark-page-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetCurrentThreadId()) + L"-" + std::to_wstring(GetTickCount() + attempt) + L".tmp";
    HANDLE file = CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool sync_file(FILE* out, std::string* error) {
  if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))))) return true;
  return fail(error, "cannot flush to disk", GetLastError());
}

bool write_temporary(HANDLE file, const std::function<bool(FILE*)>& write, std::string* error) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(file);
    *error = "cannot write a temporary file";
    return false;
  }
  FILE* out = _fdopen(fd, "wb");
  if (out == nullptr) {
    _close(fd);
    *error = "cannot write a temporary file";
    return false;
  }
  bool wrote = true;
  return write_and_close(out, [&](FILE* stream) { wrote = write(stream); }, sync_file, error) && wrote;
}

// Whether the file at target is still the one read, by its size and its
// modification time, right before the rename: stat gives no inode here.
bool unchanged_since_read(const std::wstring& target, const FileStamp* read) {
  if (read == nullptr || !read->known) return true;
  struct _stat64 info;
  return _wstat64(target.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) == read->size &&
         static_cast<std::int64_t>(info.st_mtime) * 1000000000 == read->modified;
}

// The temporary file's steps, from its creation in target's folder to its
// rename over target, with what stands for permissions here (hidden,
// system, archive...) taken from attributes, and for a replace the check
// that the file is still the one read.
bool put_in_place(const std::wstring& target, DWORD attributes, DWORD kept, const std::function<bool(FILE*)>& write,
                  const FileStamp* read, std::string* error) {
  const std::size_t separator = target.find_last_of(L"\\/");
  std::wstring folder = separator == std::wstring::npos ? L"." : target.substr(0, separator);
  std::wstring temporary;
  HANDLE file = create_temporary(folder, &temporary);
  if (file == INVALID_HANDLE_VALUE) return fail(error, "cannot create a temporary file", GetLastError());
  bool written;
  try {
    written = write_temporary(file, write, error);
  } catch (...) {
    DeleteFileW(temporary.c_str());
    throw;
  }
  if (!written) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  if ((attributes & kept) != 0 && !SetFileAttributesW(temporary.c_str(), attributes & kept)) {
    DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    return fail(error, "cannot set the attributes", code);
  }
  if (!unchanged_since_read(target, read)) {
    DeleteFileW(temporary.c_str());
    *error = "changed while it was being rewritten; left as it is";
    return false;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    return fail(error, "cannot rename the temporary file over it", code);
  }
  return true;
}

// What stands for permissions here.  A read-only original refuses the
// rename, as it should.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error,
                  const Replacing& how) {
  std::wstring target;
  DWORD attributes;
  if (!resolve(path, &target, &attributes, error)) return false;
  const auto writing = [&](FILE* out) {
    write(out);
    return true;
  };
  return put_in_place(target, attributes, kept_attributes, writing, how.read, error);
}

// A new file is read-only if its source is: it is put in place before the
// attribute could stop its rename.
bool write_file_like(const char* path, const char* like, std::size_t, const std::function<bool(FILE*)>& write,
                     std::string* error) {
  const DWORD attributes = GetFileAttributesW(wide(like).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(error, "cannot read its attributes", GetLastError());
  return put_in_place(wide(path), attributes, kept_attributes | FILE_ATTRIBUTE_READONLY, write, nullptr, error);
}
