// The temporary files that replace_file has made and not yet renamed or
// removed, kept where a signal's handler (on Windows, a console control
// handler) can reach them: a signal that ends the program (Ctrl-C, kill, a
// closed terminal; Ctrl-C, Ctrl-Break, a closed console window) removes
// them first, so that no ".veilmark-page-..." is left beside the pages.
#ifndef VEILMARK_TEMPORARIES_H_
#define VEILMARK_TEMPORARIES_H_

#include <functional>
#include <string>

// Installs the handlers, once, before the first temporary file is made.  A
// signal that the program was started ignoring (nohup's SIGHUP) stays
// ignored.
void remove_temporaries_on_signals();

#ifdef _WIN32
// Remembers the temporary file open as handle, with the right to delete
// it, until put_in_place_or_forget is given the place returned: -1 when
// every place is taken (the file is then not removed on Ctrl-C), -2 once
// Ctrl-C is ending the run and the file must go.
int remember_temporary(void* handle);
// Calls step (a rename of the file, or its removal) where no handler can
// meanwhile remove the file, then forgets it.  What step returns.
bool put_in_place_or_forget(int place, const std::function<bool()>& step);
#else
// Makes a temporary file in the folder whose descriptor is folder, as
// mkstemp does, from the XXXXXX that end *name, *fd its descriptor, and
// remembers it until forget_temporary is given *place (-1 when every place
// is taken: the file is then not removed on a signal).  The folder stays
// open until then.  Returns 0 or the error number: EINTR once a signal is
// ending the run.
int make_temporary(int folder, std::string* name, int* fd, int* place);
void forget_temporary(int place);
#endif

#endif  // VEILMARK_TEMPORARIES_H_
