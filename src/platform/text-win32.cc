/*
 * Turns Windows error codes into message text and converts strings between the ANSI code page and
 * UTF-16.
 */
#include "text-win32.h"

std::string system_reason(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) --length;
  // No message was found, or trimming left nothing: code 12345 then reads "error 12345".
  if (length == 0) return "error " + std::to_string(code);
  return std::string(text, length);
}

std::wstring wide(const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // Passing -1 makes the length count the ending null: "abc" gives 4, so 3 characters are kept. A
  // failed call gives 0 and an empty result.
  std::wstring result(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), length);
  return result;
}

std::string narrow(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(length > 0 ? length - 1 : 0, '\0');
  if (length > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), length, nullptr, nullptr);
  return result;
}
