// Standard input and output that carry bytes as they are.  Each platform
// supplies its own (streams-posix.cc, streams-win32.cc).
#ifndef VEILMARK_STREAMS_H_
#define VEILMARK_STREAMS_H_

// Call before the first read or write: on Windows the C runtime would
// otherwise turn CR LF into LF on input, LF into CR LF on output, and stop
// reading at a Ctrl-Z.
void use_binary_standard_streams();

#endif  // VEILMARK_STREAMS_H_
