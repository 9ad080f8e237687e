// What the Windows parts of the platform layer share: the system's words
// for an error, and names converted between the ANSI code page that the
// arguments come in and the UTF-16 that the file system speaks.
#ifndef VEILMARK_TEXT_WIN32_H_
#define VEILMARK_TEXT_WIN32_H_

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// The system's own words for an error, without the line end and full stop
// that FormatMessage adds.
std::string system_reason(DWORD code);

std::wstring wide(const char* text);
std::string narrow(const wchar_t* text);

#endif  // VEILMARK_TEXT_WIN32_H_
