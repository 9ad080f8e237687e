#include "media_type.h"

#include "core/ascii.h"

namespace {

struct Typed {
  std::string_view type;  // in lower case
  FileKind kind;
};

constexpr Typed typed_kinds[] = {
    {"text/html", FileKind::page},           {"application/xhtml+xml", FileKind::xml},
    {"application/xml", FileKind::xml},      {"text/xml", FileKind::xml},
    {"application/rss+xml", FileKind::xml},  {"application/atom+xml", FileKind::xml},
    {"application/json", FileKind::json},
};

// Whether the type is application/ with a "+json" suffix, as
// application/manifest+json, application/ld+json and application/feed+json.
bool structured_json(std::string_view type) {
  constexpr std::string_view prefix = "application/", suffix = "+json";
  if (type.size() <= prefix.size() + suffix.size() || !starts_with_ignoring_case(type, prefix)) return false;
  return equals_ignoring_case(type.substr(type.size() - suffix.size()), suffix);
}

}  // namespace

std::optional<FileKind> kind_of_media_type(std::string_view content_type) {
  const std::string_view type = strip_ascii_whitespace(content_type.substr(0, content_type.find(';')));
  for (const Typed& typed : typed_kinds) {
    if (equals_ignoring_case(type, typed.type)) return typed.kind;
  }
  if (structured_json(type)) return FileKind::json;
  return std::nullopt;
}
