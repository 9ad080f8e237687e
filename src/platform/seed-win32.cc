#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "seed.h"

std::uint32_t module_load_address() {
  // The handle of the program's own module is the address it is loaded at.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
}

std::uint32_t milliseconds_since_boot() {
  return GetTickCount();
}
