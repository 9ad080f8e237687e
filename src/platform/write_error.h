// The reason a write to an output failed, in the words users expect on each
// system.
#ifndef VEILMARK_WRITE_ERROR_H_
#define VEILMARK_WRITE_ERROR_H_

// The reason for a write that failed with saved_errno; call it right after
// the failing C library call, before anything else can change the system's
// own last error.
const char* write_error_reason(int saved_errno);

#endif  // VEILMARK_WRITE_ERROR_H_
