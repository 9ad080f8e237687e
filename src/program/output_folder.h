// veilmark-page -o OUT FOLDER: the site written to another folder, each
// file the walk reads rewritten and every other file that a server would
// publish copied, for builds that keep their output read-only.
#ifndef VEILMARK_PAGE_OUTPUT_FOLDER_H_
#define VEILMARK_PAGE_OUTPUT_FOLDER_H_

#include <cstddef>
#include <string>

// What stops -o OUT from writing a copy of the folder that can be told
// only from the file system: an operand that is no folder, an output that
// is no folder, and an output that is the folder itself, is inside it
// (whose copy would hold itself) or holds it (whose copy could overwrite
// it).  Empty when nothing does.
std::string output_folder_error(const char* folder, const char* output);

// name, one of the walk's paths under the folder operand, under output
// instead: "site/a/b.html" of "site" is "out/a/b.html" of "out".
std::string output_path(const std::string& operand, const std::string& output, const std::string& name);

// The file at from copied to a new file at to, with its permissions, as
// write_file_like puts it there: never half written.  walked is where the
// walk's part of from begins (platform/files.h), from which no link is
// followed.
bool copy_file(const std::string& from, std::size_t walked, const std::string& to, std::string* error);

#endif  // VEILMARK_PAGE_OUTPUT_FOLDER_H_
