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

// Gives the temporary file the original's owner, permissions and extended
// attributes, then its new content.  Closes the stream in every case.
bool write_temporary(FILE* out, const std::string& target, const FileStatus& original, const Replacing& how,
                     const std::function<void(FILE*)>& write, std::string* error) {
  const int fd = fileno(out);
  // The owner first: changing it clears the set-user-ID and set-group-ID
  // bits, which the mode below then restores.  The ACL last: it sets the
  // group's permission bits to its mask, as the original's are.
  std::string step, attribute;
  int failed = give_owner(fd, original);
  if (failed != 0 && !how.owner_may_change) {
    step = "cannot keep its owner and group";
  } else if ((failed = give_mode(fd, original.mode)) != 0) {
    step = "cannot set the permissions";
  } else if ((failed = copy_extended_attributes(target, fd, &attribute)) != 0) {
    step = "cannot keep its extended attribute " + attribute;
  }
  if (!step.empty()) {
    fclose(out);
    return fail(error, step, failed);
  }
  return write_and_close(out, write, sync_file, error);
}

// A new temporary file in folder, *temporary its name, as a stream for
// writing; null with *error set.
FILE* open_temporary(const std::string& folder, std::string* temporary, std::string* error) {
  *temporary = (folder == "/" ? "" : folder) + "/.veilmark-page-XXXXXX";
  int fd;
  if (int failed = create_temporary(temporary, &fd); failed != 0) {
    fail(error, "cannot create a temporary file in " + folder, failed);
    return nullptr;
  }
  FILE* out = stream_for_writing(fd);
  if (out == nullptr) {
    int saved = errno;
    close_descriptor(fd);
    remove_file(*temporary);
    fail(error, "cannot write a temporary file", saved);
  }
  return out;
}

// The temporary file, written, renamed over target, and its folder flushed
// to disk; removed if the rename fails.
bool rename_into_place(const std::string& temporary, const std::string& target, const std::string& folder,
                       std::string* error) {
  if (int failed = rename_file(temporary, target); failed != 0) {
    remove_file(temporary);
    return fail(error, "cannot rename the temporary file over it", failed);
  }
  sync_folder(folder);
  return true;
}

// Whether the file at target is still the one read, looked at as late as
// can be, right before the rename.
bool unchanged_since_read(const std::string& target, const FileStamp* read) {
  if (read == nullptr || !read->known) return true;
  FileStatus now;
  return file_status(target, &now) == 0 && now.stamp == *read;
}

}  // namespace

bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error,
                  const Replacing& how) {
  std::string target;
  FileStatus original;
  if (!resolve(path, &target, &original, error)) return false;

  std::string folder = target.substr(0, target.rfind('/'));
  // Not folder = "/", which GCC 12 wrongly warns about when it inlines it.
  if (folder.empty()) folder.push_back('/');
  std::string temporary;
  FILE* out = open_temporary(folder, &temporary, error);
  if (out == nullptr) return false;

  const bool written = cleaning_up_on_throw([&] { return write_temporary(out, target, original, how, write, error); },
                                            [&] { remove_file(temporary); });
  if (!written) {
    remove_file(temporary);
    return false;
  }
  if (!unchanged_since_read(target, how.read)) {
    remove_file(temporary);
    *error = "changed while it was being rewritten; left as it is";
    return false;
  }
  return rename_into_place(temporary, target, folder, error);
}

// The new file gets the permissions alone: neither another's owner nor its
// extended attributes, which the output's file system may not take.
bool write_file_like(const char* path, const char* like, const std::function<bool(FILE*)>& write, std::string* error) {
  FileStatus source;
  if (int failed = file_status(like, &source); failed != 0) return fail(error, "cannot read its permissions", failed);
  const std::string target = path;
  const std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  if (folder.empty()) folder.push_back('/');
  std::string temporary;
  FILE* out = open_temporary(folder, &temporary, error);
  if (out == nullptr) return false;
  const auto write_new = [&] {
    if (int failed = give_mode(fileno(out), source.mode); failed != 0) {
      fclose(out);
      return fail(error, "cannot set the permissions", failed);
    }
    bool wrote = true;
    return write_and_close(out, [&](FILE* stream) { wrote = write(stream); }, sync_file, error) && wrote;
  };
  if (!cleaning_up_on_throw(write_new, [&] { remove_file(temporary); })) {
    remove_file(temporary);
    return false;
  }
  return rename_into_place(temporary, target, folder, error);
}
