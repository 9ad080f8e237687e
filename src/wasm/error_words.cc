// The GNU C library's words for each error that WASI numbers, where the
// WASI C library's strerror has musl's ("I/O error" for "Input/output
// error"): the messages of the npm package's veilmark-page are then the
// native program's.  The table is in WASI's order, which the C library's
// errno values follow.
#include <cerrno>

#include "platform/error_words.h"
#include "platform/write_error.h"

namespace {

constexpr const char* glibc_words[] = {
    "Success",
    "Argument list too long",  // E2BIG
    "Permission denied",  // EACCES
    "Address already in use",  // EADDRINUSE
    "Cannot assign requested address",  // EADDRNOTAVAIL
    "Address family not supported by protocol",  // EAFNOSUPPORT
    "Resource temporarily unavailable",  // EAGAIN
    "Operation already in progress",  // EALREADY
    "Bad file descriptor",  // EBADF
    "Bad message",  // EBADMSG
    "Device or resource busy",  // EBUSY
    "Operation canceled",  // ECANCELED
    "No child processes",  // ECHILD
    "Software caused connection abort",  // ECONNABORTED
    "Connection refused",  // ECONNREFUSED
    "Connection reset by peer",  // ECONNRESET
    "Resource deadlock avoided",  // EDEADLK
    "Destination address required",  // EDESTADDRREQ
    "Numerical argument out of domain",  // EDOM
    "Disk quota exceeded",  // EDQUOT
    "File exists",  // EEXIST
    "Bad address",  // EFAULT
    "File too large",  // EFBIG
    "No route to host",  // EHOSTUNREACH
    "Identifier removed",  // EIDRM
    "Invalid or incomplete multibyte or wide character",  // EILSEQ
    "Operation now in progress",  // EINPROGRESS
    "Interrupted system call",  // EINTR
    "Invalid argument",  // EINVAL
    "Input/output error",  // EIO
    "Transport endpoint is already connected",  // EISCONN
    "Is a directory",  // EISDIR
    "Too many levels of symbolic links",  // ELOOP
    "Too many open files",  // EMFILE
    "Too many links",  // EMLINK
    "Message too long",  // EMSGSIZE
    "Multihop attempted",  // EMULTIHOP
    "File name too long",  // ENAMETOOLONG
    "Network is down",  // ENETDOWN
    "Network dropped connection on reset",  // ENETRESET
    "Network is unreachable",  // ENETUNREACH
    "Too many open files in system",  // ENFILE
    "No buffer space available",  // ENOBUFS
    "No such device",  // ENODEV
    "No such file or directory",  // ENOENT
    "Exec format error",  // ENOEXEC
    "No locks available",  // ENOLCK
    "Link has been severed",  // ENOLINK
    "Cannot allocate memory",  // ENOMEM
    "No message of desired type",  // ENOMSG
    "Protocol not available",  // ENOPROTOOPT
    "No space left on device",  // ENOSPC
    "Function not implemented",  // ENOSYS
    "Transport endpoint is not connected",  // ENOTCONN
    "Not a directory",  // ENOTDIR
    "Directory not empty",  // ENOTEMPTY
    "State not recoverable",  // ENOTRECOVERABLE
    "Socket operation on non-socket",  // ENOTSOCK
    "Operation not supported",  // ENOTSUP
    "Inappropriate ioctl for device",  // ENOTTY
    "No such device or address",  // ENXIO
    "Value too large for defined data type",  // EOVERFLOW
    "Owner died",  // EOWNERDEAD
    "Operation not permitted",  // EPERM
    "Broken pipe",  // EPIPE
    "Protocol error",  // EPROTO
    "Protocol not supported",  // EPROTONOSUPPORT
    "Protocol wrong type for socket",  // EPROTOTYPE
    "Numerical result out of range",  // ERANGE
    "Read-only file system",  // EROFS
    "Illegal seek",  // ESPIPE
    "No such process",  // ESRCH
    "Stale file handle",  // ESTALE
    "Connection timed out",  // ETIMEDOUT
    "Text file busy",  // ETXTBSY
    "Invalid cross-device link",  // EXDEV
    "Capabilities insufficient",  // ENOTCAPABLE
};
static_assert(sizeof glibc_words / sizeof *glibc_words == 77 && ENOENT == 44 && EXDEV == 75,
              "the WASI C library's errno values are WASI's numbers");

}  // namespace

const char* error_words(int error) {
  if (error < 0 || static_cast<unsigned>(error) >= sizeof glibc_words / sizeof *glibc_words) return "Unknown error";
  return glibc_words[error];
}

const char* write_error_reason(int saved_errno) {
  return error_words(saved_errno);
}
