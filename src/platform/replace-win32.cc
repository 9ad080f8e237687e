#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/thrown.h"
#include "replace-stream.h"
#include "replace.h"
#include "temporaries.h"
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
// tests it, open to this process alone (look_at_leftover knows a live
// run's file by that) and with the right to rename or delete it through
// its handle.  The thread is in the name, as -j rewrites pages of one
// folder on many threads in the same tick.
HANDLE create_temporary(const std::wstring& folder, std::wstring* temporary) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *temporary = folder + L"\\.veilmark-page-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetCurrentThreadId()) + L"-" + std::to_wstring(GetTickCount() + attempt) + L".tmp";
    HANDLE file = CreateFileW(temporary->c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool sync_file(FILE* out, std::string* error) {
  if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out))))) return true;
  return fail(error, "cannot flush to disk", GetLastError());
}

// Writes the file through a stream, which closes the handle it is given.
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

// The file at target as it is now, a link or junction there itself and not
// what it leads to: a page that became a link since it was read is no
// longer the file read.  *attributes are its attributes, 0 when it is not
// there.
FileStamp stamp_now(const std::wstring& target, DWORD* attributes) {
  *attributes = 0;
  HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const FileStamp stamp = stamp_of_handle(file);
  if (BY_HANDLE_FILE_INFORMATION info; GetFileInformationByHandle(file, &info)) *attributes = info.dwFileAttributes;
  CloseHandle(file);
  return stamp;
}

// Marks the file open as file to be deleted once its last handle is
// closed, read-only or not.
void delete_on_close(HANDLE file) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  FILE_DISPOSITION_INFO remove{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

// Renames the file open as file to path, over what is there, through the
// handle.  The name is made whole first: with no folder's handle given,
// the system would take a relative one for a name in the file's folder.
bool rename_open_file(HANDLE file, const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
  // FILE_RENAME_INFO ends in the name, of FileNameLength bytes.
  const std::size_t size = sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(size);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::copy(full.begin(), full.end(), rename->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(size));
}

// The temporary file, still open as held and written, renamed over target
// once target is found to be the file read, with what stands for
// permissions here.  False with *error set; the file is then deleted when
// held is closed.
bool finish(HANDLE held, const std::wstring& target, DWORD attributes, const FileStamp* read, std::string* error) {
  DWORD attributes_now;
  const FileStamp now = stamp_now(target, &attributes_now);
  if (read != nullptr && read->known && !(now == *read)) {
    delete_on_close(held);
    *error = "changed while it was being rewritten; left as it is";
    return false;
  }
  // A read-only file is not replaced, as MoveFileExW would not replace it
  // (a rename through the handle might).
  if ((attributes_now & FILE_ATTRIBUTE_READONLY) != 0) {
    delete_on_close(held);
    return fail(error, "cannot rename the temporary file over it", ERROR_ACCESS_DENIED);
  }
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes;
  if (attributes != 0 && !SetFileInformationByHandle(held, FileBasicInfo, &basic, sizeof basic)) {
    const DWORD code = GetLastError();
    delete_on_close(held);
    return fail(error, "cannot set the attributes", code);
  }
  if (!rename_open_file(held, target)) {
    const DWORD code = GetLastError();
    delete_on_close(held);
    return fail(error, "cannot rename the temporary file over it", code);
  }
  return true;
}

// The temporary file's steps, from its creation in target's folder to its
// rename over target, with what stands for permissions here (hidden,
// system, archive...) taken from attributes, and for a replace the check
// that the file is still the one read.  A second handle holds the file
// from its making to its rename, as the stream closes the first.
bool put_in_place(const std::wstring& target, DWORD attributes, DWORD kept, const std::function<bool(FILE*)>& write,
                  const FileStamp* read, std::string* error) {
  const std::size_t separator = target.find_last_of(L"\\/");
  std::wstring folder = separator == std::wstring::npos ? L"." : target.substr(0, separator);
  std::wstring temporary;
  HANDLE file = create_temporary(folder, &temporary);
  if (file == INVALID_HANDLE_VALUE) return fail(error, "cannot create a temporary file", GetLastError());
  HANDLE held;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &held, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    const DWORD code = GetLastError();
    delete_on_close(file);
    CloseHandle(file);
    return fail(error, "cannot create a temporary file", code);
  }
  const int place = remember_temporary(held);
  bool written = false;
  if (place == -2) {
    CloseHandle(file);
    *error = "cannot create a temporary file: the run is ending";
  } else {
    const auto forget = [&] {
      put_in_place_or_forget(place, [&] {
        delete_on_close(held);
        return false;
      });
      CloseHandle(held);
    };
    written = cleaning_up_on_throw([&] { return write_temporary(file, write, error); }, forget);
  }
  const bool done = put_in_place_or_forget(place, [&] {
    if (written) return finish(held, target, attributes & kept, read, error);
    delete_on_close(held);
    return false;
  });
  CloseHandle(held);
  return done;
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
