// What the module's JavaScript host gives it (js/lib/host.js), over
// node:fs: the calls that the WebAssembly host of the platform layer makes
// (host_files.cc, host_system.cc).  Each returns 0 or a WASI error number,
// which the WASI C library's errno values are too.  Paths are bytes and a
// size, as the program has them.  The module's standard streams and the
// files it writes go through WASI's fd_write, which the host gives too.
#ifndef VEILMARK_WASM_HOST_H_
#define VEILMARK_WASM_HOST_H_

#include <cstddef>
#include <cstdint>

#define VEILMARK_HOST(name) __attribute__((import_module("veilmark_host"), import_name(#name)))

// What stat or lstat says of a path.
struct HostStatus {
  enum Kind : std::uint32_t { regular = 0, folder = 1, link = 2, other = 3 };
  Kind kind;
  std::uint32_t mode, owner, group;
  std::uint64_t device, inode;
  std::uint64_t size;
  std::int64_t modified;  // nanoseconds since 1970
};

// Bytes that the host puts in memory it takes with veilmark_alloc; the
// caller frees them.
struct HostBytes {
  char* data;
  std::uint32_t size;
};

// How host_open opens a path.
enum HostOpen : std::uint32_t {
  for_reading = 0,
  new_for_writing = 1,  // a new file, readable and writable by its owner alone
  folder_to_sync = 2,
};

extern "C" {

VEILMARK_HOST(stat) int host_stat(const char* path, std::size_t size, int follow_links, HostStatus* status);
VEILMARK_HOST(open) int host_open(const char* path, std::size_t size, HostOpen how, int* fd);
// The path with every link followed, as realpath gives it.
VEILMARK_HOST(real_path) int host_real_path(const char* path, std::size_t size, HostBytes* resolved);
// A folder's entries, apart from "." and "..": each a byte of its kind
// (HostStatus::Kind, or 4 where the system does not say), its name and a
// NUL.
VEILMARK_HOST(list_folder) int host_list_folder(const char* path, std::size_t size, HostBytes* entries);
VEILMARK_HOST(fsync) int host_fsync(int fd);
VEILMARK_HOST(fchmod) int host_fchmod(int fd, std::uint32_t mode);
VEILMARK_HOST(fchown) int host_fchown(int fd, std::uint32_t owner, std::uint32_t group);
VEILMARK_HOST(rename) int host_rename(const char* from, std::size_t from_size, const char* to, std::size_t to_size);
VEILMARK_HOST(unlink) int host_unlink(const char* path, std::size_t size);
VEILMARK_HOST(mkdir) int host_mkdir(const char* path, std::size_t size, std::uint32_t mode);
VEILMARK_HOST(chmod) int host_chmod(const char* path, std::size_t size, std::uint32_t mode);
// Whether standard input is a terminal.
VEILMARK_HOST(input_is_terminal) int host_input_is_terminal();
// The process's effective user and group.
VEILMARK_HOST(owner) void host_owner(std::uint32_t* owner, std::uint32_t* group);
// Writes out what the host holds of standard output (see
// set_up_standard_streams); an error is kept for its close to report.
VEILMARK_HOST(flush_output) void host_flush_output();
// Milliseconds of a clock, wrapping to 0 after 2^32 - 1.
VEILMARK_HOST(clock) std::uint32_t host_clock();

}  // extern "C"

#endif  // VEILMARK_WASM_HOST_H_
