#include "media_type.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/ascii.h"

namespace {

bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The JavaScript MIME type essences that a browser runs as script.
constexpr std::string_view script_types[] = {
    "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
    "text/ecmascript",        "text/javascript",        "text/javascript1.0",       "text/javascript1.1",
    "text/javascript1.2",     "text/javascript1.3",     "text/javascript1.4",       "text/javascript1.5",
    "text/jscript",           "text/livescript",        "text/x-ecmascript",        "text/x-javascript",
};

}  // namespace

std::string essence_of_media_type(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && is_http_space(content_type.front())) content_type.remove_prefix(1);
  while (!content_type.empty() && is_http_space(content_type.back())) content_type.remove_suffix(1);
  std::string essence(content_type);
  std::transform(essence.begin(), essence.end(), essence.begin(), [](char c) { return to_ascii_lower(c); });
  return essence;
}

std::optional<FileKind> kind_of_media_type(std::string_view content_type) {
  const std::string essence = essence_of_media_type(content_type);
  const std::string_view type = essence;
  const std::size_t slash = type.find('/');
  if (slash == type.npos || slash == 0 || slash + 1 == type.size()) return std::nullopt;
  const std::string_view top = type.substr(0, slash);
  if (type == "text/html") return FileKind::page;
  if (type == "text/xml" || type == "application/xml" || (top == "application" && type.ends_with("+xml")))
    return FileKind::xml;
  if (type == "application/json" || type == "text/json" || type.ends_with("+json")) return FileKind::json;
  if (std::find(std::begin(script_types), std::end(script_types), type) != std::end(script_types))
    return FileKind::script;
  return std::nullopt;
}
