// What a response served as a media type is read as, for the hosts that
// rewrite responses as a server sends them (the web servers' modules and
// the npm package's middleware): the kinds of the files that the walk of a
// site reads by their names, pages, feeds and other XML, and JSON.
#ifndef VEILMARK_MEDIA_TYPE_H_
#define VEILMARK_MEDIA_TYPE_H_

#include <optional>
#include <string_view>

#include "file_kind.h"

// The kind for a Content-Type header's value, its parameters (charset...)
// and case aside: "text/html; charset=utf-8" is a page, "application/ld+json"
// JSON; none for any other type (scripts, styles, images, plain text, or a
// value that names no type).
std::optional<FileKind> kind_of_media_type(std::string_view content_type);

#endif  // VEILMARK_MEDIA_TYPE_H_
