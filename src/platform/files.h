// A file's bytes, and what a name stands for, as the program reads them.
// read_file is the same on every host (files-stdio.cc) over the stream
// that each opens (files-libc.cc for the native ones, the WebAssembly
// host's over its JavaScript host's calls).
#ifndef VEILMARK_FILES_H_
#define VEILMARK_FILES_H_

#include <cstdio>
#include <string>

// The whole of the file at name, or of standard input for "-", as bytes.
// False with *error the words of why it could not be read.
bool read_file(const char* name, std::string* bytes, std::string* error);

// The file at name opened for reading bytes, or null with errno set.
FILE* open_for_reading(const char* name);

// Whether path, links followed, names something other than a regular file:
// a FIFO, a device, a folder.  False for a regular file, and for a name
// with nothing behind it, whose reading then says why.
bool is_other_than_regular_file(const char* path);

#endif  // VEILMARK_FILES_H_
