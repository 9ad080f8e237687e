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

// Where a new content has to go: the file itself, or for a named file the
// file its links lead to, through any number of them; its folder opened.
// A file that the walk found is looked at without following a link.
bool find_file(const char* path, std::size_t walked, Folder* folder, std::string* name, FileStatus* status,
               std::string* error) {
  std::string target = path;
  if (walked == 0) {
    if (int failed = resolve_links(path, &target); failed != 0) return fail(error, "cannot find the file", failed);
  }
  if (int failed = open_folder(target.c_str(), walked, folder, name); failed != 0) {
    return fail(error, "cannot find the file", failed);
  }
  int failed = file_status(*folder, *name, status);
  if (failed == 0 && status->regular) return true;
  close_folder(*folder);
  if (failed != 0) return fail(error, "cannot find the file", failed);
  *error = "not a regular file";
  return false;
}

bool sync_file(FILE* out, std::string* error) {
  if (int failed = sync_descriptor(fileno(out)); failed != 0) return fail(error, "cannot flush to disk", failed);
  return true;
}

// Gives the temporary file the original's owner, permissions and extended
// attributes, then its new content.  Closes the stream in every case.
bool write_temporary(FILE* out, const Folder& folder, const std::string& name, const FileStatus& original,
                     const Replacing& how, const std::function<void(FILE*)>& write, std::string* error) {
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
  } else if ((failed = copy_extended_attributes(folder, name, fd, &attribute)) != 0) {
    step = "cannot keep its extended attribute " + attribute;
  }
  if (!step.empty()) {
    fclose(out);
    return fail(error, step, failed);
  }
  return write_and_close(out, write, sync_file, error);
}

// A new temporary file in folder, *temporary its name there, as a stream
// for writing; null with *error set.
FILE* open_temporary(const Folder& folder, std::string* temporary, std::string* error) {
  *temporary = ".veilmark-page-XXXXXX";
  int fd;
  if (int failed = create_temporary(folder, temporary, &fd); failed != 0) {
    fail(error, "cannot create a temporary file in " + folder.path, failed);
    return nullptr;
  }
  FILE* out = stream_for_writing(fd);
  if (out == nullptr) {
    int saved = errno;
    close_descriptor(fd);
    remove_file(folder, *temporary);
    fail(error, "cannot write a temporary file", saved);
  }
  return out;
}

// The temporary file, written, renamed over name, and its folder flushed
// to disk; removed if the rename fails.
bool rename_into_place(const Folder& folder, const std::string& temporary, const std::string& name,
                       std::string* error) {
  if (int failed = rename_file(folder, temporary, name); failed != 0) {
    remove_file(folder, temporary);
    return fail(error, "cannot rename the temporary file over it", failed);
  }
  sync_folder(folder);
  return true;
}

// Whether the file name in folder is still the one read, looked at as late
// as can be, right before the rename, a link in its place not followed.
bool unchanged_since_read(const Folder& folder, const std::string& name, const FileStamp* read) {
  if (read == nullptr || !read->known) return true;
  FileStatus now;
  return file_status(folder, name, &now) == 0 && now.stamp == *read;
}

// The temporary file written by write_file, then renamed over name in
// folder unless ready says no; removed otherwise.  Closes the folder.
bool put_in_place(const Folder& folder, const std::string& name, const std::function<bool(FILE*)>& write_file,
                  const std::function<bool()>& ready, std::string* error) {
  std::string temporary;
  FILE* out = open_temporary(folder, &temporary, error);
  bool done = out != nullptr;
  if (done) {
    const auto removed = [&] { remove_file(folder, temporary); };
    done = cleaning_up_on_throw([&] { return write_file(out); }, [&] {
      removed();
      close_folder(folder);
    });
    if (done && !ready()) done = false;
    if (!done) removed();
  }
  done = done && rename_into_place(folder, temporary, name, error);
  close_folder(folder);
  return done;
}

}  // namespace

bool replace_file(const char* path, const std::function<void(FILE*)>& write, std::string* error,
                  const Replacing& how) {
  Folder folder;
  std::string name;
  FileStatus original;
  if (!find_file(path, how.walked, &folder, &name, &original, error)) return false;
  const auto write_file = [&](FILE* out) { return write_temporary(out, folder, name, original, how, write, error); };
  const auto ready = [&] {
    if (unchanged_since_read(folder, name, how.read)) return true;
    *error = "changed while it was being rewritten; left as it is";
    return false;
  };
  return put_in_place(folder, name, write_file, ready, error);
}

// The new file gets the permissions alone: neither another's owner nor its
// extended attributes, which the output's file system may not take.
bool write_file_like(const char* path, const char* like, std::size_t like_walked,
                     const std::function<bool(FILE*)>& write, std::string* error) {
  Folder folder;
  std::string name;
  FileStatus source;
  if (!find_file(like, like_walked, &folder, &name, &source, error)) return false;
  close_folder(folder);
  if (int failed = open_folder(path, 0, &folder, &name); failed != 0) {
    return fail(error, "cannot create a temporary file in " + folder.path, failed);
  }
  const auto write_new = [&](FILE* out) {
    if (int failed = give_mode(fileno(out), source.mode); failed != 0) {
      fclose(out);
      return fail(error, "cannot set the permissions", failed);
    }
    bool wrote = true;
    return write_and_close(out, [&](FILE* stream) { wrote = write(stream); }, sync_file, error) && wrote;
  };
  return put_in_place(folder, name, write_new, [] { return true; }, error);
}
