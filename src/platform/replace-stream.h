// What both platforms' replace_file do with the temporary file's stream.
#ifndef VEILMARK_REPLACE_STREAM_H_
#define VEILMARK_REPLACE_STREAM_H_

#include <cstdio>
#include <functional>
#include <string>

// Calls write with out, flushes out, puts what it holds on disk with sync
// (which sets *error if it fails) and closes out, in every case.  False with
// *error set if any of it failed.  What write throws goes on to the caller,
// with out closed.
bool write_and_close(FILE* out, const std::function<void(FILE*)>& write, bool (*sync)(FILE*, std::string*),
                     std::string* error);

#endif  // VEILMARK_REPLACE_STREAM_H_
