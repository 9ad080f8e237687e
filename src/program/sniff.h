// Whether a file that the user named can be an HTML page at all, by its name
// and by its first bytes, so that an image, a script or an archive is left
// as it is instead of being rewritten as markup.
#ifndef VEILMARK_PAGE_SNIFF_H_
#define VEILMARK_PAGE_SNIFF_H_

#include <optional>
#include <string>
#include <string_view>

#include "find/file_kind.h"

// Why the file at path, with the given content, is not an HTML page ("a PNG
// image", "binary data at byte 12",
// "its name ends in .js"), or an empty string when it
// may be one.  The content is judged as the MIME Sniffing standard judges a
// resource header: its first 1445 bytes.
std::string why_not_html(std::string_view path, std::string_view content);

// What veilmark-page reads a file as, by how its name ends: a feed or a
// sitemap as XML, a source map as JSON; a page for a name it does not know
// ("index.php", "README"), as the user who names such a file means it; and
// none for the names of images, fonts, archives and the like.
std::optional<FileKind> kind_by_name(std::string_view path);

// "an HTML page", "a JSON file": a kind in a message.
const char* kind_noun(FileKind kind);

// Why veilmark-page leaves the file read from name as it is, in the words
// of its message ("UTF-16 page, left as it is", "not an HTML page (a PNG
// image)"), or an empty string to take it as *kind.  Standard input, named
// "-", is taken as HTML whatever it holds, so that anything can be piped
// through on purpose; only an encoding the tool cannot read is refused
// there.
std::string why_refused(std::string_view name, std::string_view page, FileKind* kind);

#endif  // VEILMARK_PAGE_SNIFF_H_
