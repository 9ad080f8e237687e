// The files that veilmark-page's operands name: a file is taken as it is,
// a folder is a site, walked for every file that a web server would
// publish from it and that veilmark-page can read.
#ifndef VEILMARK_PAGE_SITE_H_
#define VEILMARK_PAGE_SITE_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "find/file_kind.h"
#include "glob.h"

// A page's name, *.html or *.htm in any case.
bool is_page_name(std::string_view name);

// What the walk of a site reads a file under the name as: a page for
// *.html and *.htm, and the kind that kind_by_name gives for a feed, a
// JSON file, a script or a text file; none for the rest (images, fonts,
// archives, and names it does not know, such as "index.php" or
// "page.html.bak", which a named file would be read as a page for).
std::optional<FileKind> site_kind(std::string_view name);

struct SiteCalls {
  // A file to read: "-" for standard input, a named file, or one of a
  // folder that site_kind gives a kind for (which kind_by_name gives too).
  std::function<void(const std::string& name)> file;
  // A file that the walk does not read, to be counted.
  std::function<void(const std::string& name)> not_read;
  // A name that cannot be had, and why.
  std::function<void(const std::string& name, const std::string& reason)> trouble;
  // When set, each folder of the walk, before what is in it.
  std::function<void(const std::string& name)> folder = nullptr;
  // When set, each file that starts with "." or is in a folder that does,
  // which a server may publish too (.htaccess, .well-known/security.txt),
  // apart from a version control system's folders, and each that an
  // exclude leaves out of a folder's walk: never read, never counted.
  std::function<void(const std::string& name)> hidden = nullptr;
  // When set, each symbolic link that a folder's walk meets (and that is
  // not hidden): never followed, never read, never counted.
  std::function<void(const std::string& name)> link = nullptr;
  // When set, each file of a folder that the walk lists whose name is a
  // rewrite's temporary file's (is_temporary_name), never read: a run
  // killed before it could remove it left it there.
  std::function<void(const std::string& name)> leftover = nullptr;
};

// Calls calls.file with the name of each file that operand stands for,
// calls.not_read with each one that the walk leaves, and calls.trouble for
// each that cannot be had.  "-" is standard input, and a file is taken as
// it is; on Windows the operand's wildcards are expanded first, and of the
// files they match those that a walk reads are read, the others counted as
// not read and those whose names start with "." left out.  A folder
// gives the files in it and in its folders, in the order of their paths
// compared name by name ("a/z.html" before "a.html"), so that a run's
// output and report are the same on every run.  The walk leaves out what
// starts with "." (hidden files and folders, a site's .git), uncounted,
// unless calls.hidden takes it, and every symbolic link, to a folder or to a
// file, which calls.link is given: a link that the walk followed could take
// a rewrite out of the folder, or to a file that is not the kind its name
// says.  It leaves out, uncounted too, each file and folder
// whose path below the folder operand ("blog/2024/a.html") one of the
// excludes matches, and a named file that one matches as it is named; an
// excluded folder is not walked at all.
void for_each_file(const char* operand, const SiteCalls& calls, std::span<const Glob> excludes = {});

// The folder that holds the file an operand names, its links followed:
// where a rewrite in place makes its temporary file.  Empty for standard
// input and for a folder, whose walk finds its own.
std::string folder_beside(const char* operand);

// Calls calls.leftover with each file of folder whose name is a temporary
// file's; nothing when the folder cannot be listed, which is no page's
// trouble.
void for_each_leftover(const std::string& folder, const SiteCalls& calls);

#endif  // VEILMARK_PAGE_SITE_H_
