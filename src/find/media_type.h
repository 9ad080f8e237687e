// What a response's media type (its Content-Type) is read as, for the
// hosts that rewrite responses rather than files: a web server's filter and
// the npm middleware.  The kinds match the file names that the walk of a
// site reads.
#ifndef VEILMARK_MEDIA_TYPE_H_
#define VEILMARK_MEDIA_TYPE_H_

#include <optional>
#include <string>
#include <string_view>

#include "file_kind.h"

// The kind for a Content-Type value ("text/html; charset=utf-8"), its
// parameters and case ignored; none for a type that no kind reads (images,
// CSS, text/plain as served by default for anything).  XML is text/xml,
// application/xml and any application/...+xml (RSS, Atom, XHTML);
// JSON is application/json and any ...+json (JSON-LD, manifests, JSON
// Feed); scripts are text/javascript and its obsolete aliases.
std::optional<FileKind> kind_of_media_type(std::string_view content_type);

// The media type alone, lowercased, without parameters or white space:
// "text/html" for "Text/HTML ; charset=UTF-8".
std::string essence_of_media_type(std::string_view content_type);

// The charset parameter of a Content-Type value, as the MIME Sniffing
// standard's "parse a MIME type" reads the parameters: the name in any
// case, a quoted value unquoted, the first charset of several, as sent
// otherwise ("text/html; CharSet=\"Shift_JIS\"" gives Shift_JIS).  Empty
// for none, and for a value that is not a MIME type at all, whose
// parameters a browser ignores.
std::string charset_of_media_type(std::string_view content_type);

#endif  // VEILMARK_MEDIA_TYPE_H_
