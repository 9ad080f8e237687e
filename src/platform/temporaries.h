// The temporary files that replace_file has made and not yet renamed or
// removed, kept where a signal handler can read them: a signal that ends
// the program (Ctrl-C, kill, a closed terminal) removes them first, so that
// no ".veilmark-page-XXXXXX" is left beside the pages.  The systems with
// POSIX's signals have it.
#ifndef VEILMARK_TEMPORARIES_H_
#define VEILMARK_TEMPORARIES_H_

#include <string>

// Installs the handlers, once, before the first temporary file is made.  A
// signal that the program was started ignoring (nohup's SIGHUP) stays
// ignored.
void remove_temporaries_on_signals();

// Makes a temporary file in the folder whose descriptor is folder, as
// mkstemp does, from the XXXXXX that end *name, *fd its descriptor, and
// remembers it until forget_temporary is given *place (-1 when every place
// is taken: the file is then not removed on a signal).  The folder stays
// open until then.  Returns 0 or the error number: EINTR once a signal is
// ending the run.
int make_temporary(int folder, std::string* name, int* fd, int* place);
void forget_temporary(int place);

#endif  // VEILMARK_TEMPORARIES_H_
