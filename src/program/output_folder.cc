#include "output_folder.h"

#include <cerrno>
#include <cstdio>

#include "platform/error_words.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/walk.h"

namespace {

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// Whether the folder at path, or a folder that holds it, is the one with
// the identity, by file identity and not by name, which links and ".."
// would fool.  Each ".." added is the next folder up, to the root, whose
// ".." is itself.
bool is_within(std::string path, const std::string& identity) {
  std::string here = file_identity(path.c_str());
  for (unsigned depth = 0; !here.empty() && depth < 1024; ++depth) {
    if (here == identity) return true;
    path = join_path(path, "..");
    const std::string up = file_identity(path.c_str());
    if (up == here) return false;
    here = up;
  }
  return false;
}

// The folder that a new folder at path would be made in: path up to its
// last name ("out/site" gives "out/", "out" gives ".").
std::string parent_of(const std::string& path) {
  const char* separators = "/\\";
  const std::size_t end = path.find_last_not_of(separators);
  const std::size_t cut = end == std::string::npos ? std::string::npos : path.find_last_of(separators, end);
  return cut == std::string::npos ? "." : path.substr(0, cut + 1);
}

}  // namespace

std::string output_folder_error(const char* folder, const char* output) {
  if (!is_folder(folder)) return "--output needs a FOLDER to copy: " + quoted(folder) + " is not a folder";
  const std::string folder_identity = file_identity(folder);
  const std::string output_identity = file_identity(output);
  if (!output_identity.empty() && !is_folder(output)) return "--output " + quoted(output) + " is not a folder";
  if (output_identity == folder_identity) {
    return "--output " + quoted(output) + " is the folder " + quoted(folder) + " itself: -i rewrites it in place";
  }
  if (is_within(output_identity.empty() ? parent_of(output) : output, folder_identity)) {
    return "--output " + quoted(output) + " is inside the folder " + quoted(folder) + ", whose copy would hold itself";
  }
  if (!output_identity.empty() && is_within(folder, output_identity)) {
    return "the folder " + quoted(folder) + " is inside --output " + quoted(output) + ", where its copy could overwrite it";
  }
  return "";
}

std::string output_path(const std::string& operand, const std::string& output, const std::string& name) {
  return join_path(output, name.substr(join_path(operand, "").size()));
}

bool copy_file(const std::string& from, std::size_t walked, const std::string& to, std::string* error) {
  FILE* in = open_for_reading(from.c_str(), walked);
  if (in == nullptr) {
    *error = std::string("cannot read ") + from + ": " + error_words(errno);
    return false;
  }
  const auto copy = [&](FILE* out) {
    // Static, as read_file's: one for each thread.
    static thread_local char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, count, out);
    if (!std::ferror(in)) return true;
    *error = std::string("cannot read ") + from + ": " + error_words(errno);
    return false;
  };
  const bool copied = write_file_like(to.c_str(), from.c_str(), walked, copy, error);
  std::fclose(in);
  return copied;
}
