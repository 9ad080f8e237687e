#include "media_type.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/ascii.h"

namespace {

bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view without_trailing_http_space(std::string_view text) {
  while (!text.empty() && is_http_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view without_http_space(std::string_view text) {
  while (!text.empty() && is_http_space(text.front())) text.remove_prefix(1);
  return without_trailing_http_space(text);
}

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alphanumeric(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// Tab, space to '~', and every byte from 0x80: what a parameter's value
// may hold, quoted or not.
bool is_quoted_string_token(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

// Fetch's "collect an HTTP quoted string", its value extracted: from the
// opening quote at *position to the closing one or the end, a backslash
// taking the character after it as it is ("a\"b" gives a"b).
std::string collect_quoted_string(std::string_view input, std::size_t* position) {
  std::string value;
  std::size_t at = *position + 1;
  while (at < input.size()) {
    const char c = input[at++];
    if (c == '"') break;
    if (c != '\\') {
      value += c;
    } else if (at == input.size()) {
      value += '\\';
    } else {
      value += input[at++];
    }
  }
  *position = at;
  return value;
}

// Where the type's parameters begin (at their first ';', or the end), or
// npos when the value is no "type/subtype" of tokens.
std::size_t parameters_of_mime_type(std::string_view input) {
  const std::size_t slash = input.find('/');
  if (slash == input.npos || !is_http_token(input.substr(0, slash))) return input.npos;
  const std::size_t end = std::min(input.find(';', slash), input.size());
  return is_http_token(without_trailing_http_space(input.substr(slash + 1, end - slash - 1))) ? end : input.npos;
}

// The JavaScript MIME type essences that a browser runs as script.
constexpr std::string_view script_types[] = {
    "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
    "text/ecmascript",        "text/javascript",        "text/javascript1.0",       "text/javascript1.1",
    "text/javascript1.2",     "text/javascript1.3",     "text/javascript1.4",       "text/javascript1.5",
    "text/jscript",           "text/livescript",        "text/x-ecmascript",        "text/x-javascript",
};

}  // namespace

std::string essence_of_media_type(std::string_view content_type) {
  std::string essence(without_http_space(content_type.substr(0, content_type.find(';'))));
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

std::string charset_of_media_type(std::string_view content_type) {
  const std::string_view input = without_http_space(content_type);
  std::size_t position = parameters_of_mime_type(input);
  if (position == input.npos) return "";
  const auto next_semicolon = [&input](std::size_t from) { return std::min(input.find(';', from), input.size()); };
  while (position < input.size()) {
    ++position;  // past the ';'
    while (position < input.size() && is_http_space(input[position])) ++position;
    const std::size_t name_end = std::min(input.find_first_of(";=", position), input.size());
    const std::string_view name = input.substr(position, name_end - position);
    position = name_end;
    if (position < input.size()) {
      if (input[position] == ';') continue;  // a name alone
      ++position;                            // past the '='
    }
    if (position >= input.size()) break;
    std::string value;
    if (input[position] == '"') {
      value = collect_quoted_string(input, &position);
      position = next_semicolon(position);
    } else {
      const std::size_t end = next_semicolon(position);
      value = without_trailing_http_space(input.substr(position, end - position));
      position = end;
      if (value.empty()) continue;
    }
    // The first valid charset is the type's, even an empty one.
    if (equals_ignoring_case(name, "charset") && is_quoted_string_token(value)) return value;
  }
  return "";
}
