// Standard input and output that carry bytes as they are, and standard
// output buffered as a whole.  Each platform supplies its own
// (streams-posix.cc, streams-win32.cc, with streams-libc.cc; the
// WebAssembly host's).
#ifndef VEILMARK_STREAMS_H_
#define VEILMARK_STREAMS_H_

// Call before the first read or write: on Windows the C runtime would
// otherwise turn CR LF into LF on input, LF into CR LF on output, and stop
// reading at a Ctrl-Z.  Standard output is then buffered whole, and written
// in blocks, even to a terminal.
void set_up_standard_streams();

// Writes out what standard output holds, so that it comes before what
// follows on standard error.  An error stays on the stream for its close
// to report.
void flush_standard_output();

// Whether standard input is a terminal (on Windows, a console), where no
// page is coming unless someone types one.
bool input_is_terminal();

#endif  // VEILMARK_STREAMS_H_
