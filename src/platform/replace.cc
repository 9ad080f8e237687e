// replace_file as the same steps wherever the system has POSIX's calls.
#include <cerrno>

#include "core/thrown.h"
#include "error_words.h"
#include "replace-stream.h"
#include "replace-steps.h"
#include "replace.h"

namespace {

bool fail(std::string* error, const std::string& step, int saved_errno) {
  *error = step + ": " + error_words(saved_errno);
  return false;
}

// Where a new content has to go: the file itself, or the file a link points
// to, through any number of links.
bool resolve(const char* path, std::string* target, FileStatus* status, std::string* error) {
  if (int failed = resolve_links(path, target); failed != 0) return fail(error, "cannot find the file", failed);
  if (int failed = file_status(*target, status); failed != 0) return fail(error, "cannot find the file", failed);
  if (!status->regular) {
    *error = "not a regular file";
    return false;
  }
  return true;
}

bool sync_file(FILE* out, std::string* error) {
  if (int failed = sync_descriptor(fileno(out)); failed != 0) return fail(error, "cannot flush to disk", failed);
  return true;
}

// Gives the temporary file its permissions (and, with owner_from, that
// file's owner), then its new content.  Closes the stream in every case.
bool write_temporary(FILE* out, unsigned mode, const FileStatus* owner_from, const std::function<bool(FILE*)>& write,
                     std::string* error) {
  const int fd = fileno(out);
  // The owner first: changing it clears the set-user-ID and set-group-ID
  // bits, which the mode below then restores.
  if (owner_from != nullptr) give_owner(fd, *owner_from);
  if (int failed = give_mode(fd, mode); failed != 0) {
    fclose(out);
    return fail(error, "cannot set the permissions", failed);
  }
  bool wrote = true;
  return write_and_close(out, [&](FILE* stream) { wrote = write(stream); }, sync_file, error) && wrote;
}

// The temporary file's steps, from its creation in target's folder to its
// rename over target.
bool put_in_place(const std::string& target, unsigned mode, const FileStatus* owner_from,
                  const std::function<bool(FILE*)>& write, std::string* error) {
  const std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  // Not folder = "/", which GCC 12 wrongly warns about when it inlines it.
  if (folder.empty()) folder.push_back('/');
  std::string temporary = (folder == "/" ? "" : folder) + "/.veilmark-page-XXXXXX";
  int fd;
  if (int failed = create_temporary(&temporary, &fd); failed != 0) {
    return fail(error, "cannot create a temporary file in " + folder, failed);
  }
  FILE* out = stream_for_writing(fd);
  if (out == nullptr) {
    int saved = errno;
    close_descriptor(fd);
    remove_file(temporary);
    return fail(error, "cannot write a temporary file", saved);
  }

  const bool written = cleaning_up_on_throw([&] { return write_temporary(out, mode, owner_from, write, error); },
                                            [&] { remove_file(temporary); });
  if (!written) {
    remove_file(temporary);
    return false;
  }
  if (int failed = rename_file(temporary, target); failed != 0) {
    remove_file(temporary);
    return fail(error, "cannot rename the temporary file over it", failed);
  }
  sync_folder(folder);
  return true;
}

}  // namespace

bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error) {
  std::string target;
  FileStatus original;
  if (!resolve(path, &target, &original, error)) return false;
  const auto writing = [&](FILE* out) {
    write(out);
    return true;
  };
  return put_in_place(target, original.mode, &original, writing, error);
}

bool write_file_like(const char* path, const char* like, const std::function<bool(FILE*)>& write, std::string* error) {
  FileStatus source;
  if (int failed = file_status(like, &source); failed != 0) return fail(error, "cannot read its permissions", failed);
  return put_in_place(path, source.mode, nullptr, write, error);
}
