// A dead run's temporary file is told by four things, each of which a
// file that is not one lacks:
// - its name is exactly what replace-win32.cc makes:
//   ".veilmark-page-PROCESS-THREAD-TICK.tmp", the three in decimal;
// - it is a file with one name, not a folder or a reparse point (a link
//   leading to someone else's file);
// - its owner is the user running this program, as that user's run makes
//   its files;
// - no process has it open: a run holds its temporary file open from its
//   making to its rename, and the system closes it when the process ends,
//   however it ends.  The open here shares nothing, which the system
//   refuses for a sharing violation while any other handle to the file is
//   open (and the run's own shares nothing either): its writer is alive.
// Its size says nothing, nor its attributes, which it takes from the page.
#include <aclapi.h>

#include <algorithm>
#include <memory>

#include "leftovers.h"
#include "text-win32.h"

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text begins with one or more digits then end; the rest after end
// in *rest.
bool digits_then(std::string_view text, std::string_view end, std::string_view* rest) {
  std::size_t count = 0;
  while (count < text.size() && is_digit(text[count])) ++count;
  if (count == 0 || text.substr(count, end.size()) != end) return false;
  *rest = text.substr(count + end.size());
  return true;
}

// Whether the user of this process owns the open file.
bool owned_by_runner(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  HANDLE token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<unsigned char[]>(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, user.get(), size, &size)) {
      same = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid);
    }
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return same;
}

}  // namespace

bool is_temporary_name(std::string_view name) {
  constexpr std::string_view prefix = ".veilmark-page-";
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  return digits_then(rest, "-", &rest) && digits_then(rest, "-", &rest) && digits_then(rest, ".tmp", &rest) &&
         rest.empty();
}

Leftover look_at_leftover(const std::string& path, bool remove, std::string* error) {
  const std::size_t slash = path.find_last_of("\\/:");
  if (!is_temporary_name(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1))) {
    return Leftover::not_ours;
  }
  // Shared with no one while it is looked at, so that no run can open it
  // meanwhile; deleted through this handle, whatever is then at its name.
  HANDLE file = CreateFileW(wide(path.c_str()).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? Leftover::in_use : Leftover::not_ours;
  }
  BY_HANDLE_FILE_INFORMATION info;
  Leftover found = Leftover::not_ours;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.nNumberOfLinks == 1 && owned_by_runner(file)) {
    found = Leftover::left;
  }
  if (found == Leftover::left && remove) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
      found = Leftover::removed;
    } else {
      *error = "cannot remove it: " + system_reason(GetLastError());
      found = Leftover::failed;
    }
  }
  CloseHandle(file);
  return found;
}
