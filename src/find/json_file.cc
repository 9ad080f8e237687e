/*
 * Finds addresses in the strings of a JSON text and writes them again as escapes. The text is
 * parsed first; each string that may hold an address is then decoded and searched, with
 * json_escapes_change passed along as the test for a change. That test and both writers go through
 * for_each_escape, so a change is judged against the very bytes that get written.
 */
#include "json_file.h"

#include "core/unicode_escape.h"
#include "text_file.h"
#include "values.h"

namespace {

// Whether a string can hold an address: an "@" in its bytes, for the
// regular expression, or one that its escapes decode to.
bool may_hold_address(std::string_view chars) {
  // JSON spells an escaped "@" one way, as 0040 has no letters to vary in case. A false hit, such
  // as an escaped backslash before "u0040", costs just a decode.
  return chars.find('@') != std::string_view::npos || chars.find("\\u0040") != std::string_view::npos;
}

// The escapes of a char into buffer; for a lone surrogate its own bytes.
std::string_view escapes(std::string_view span, std::size_t at, const JsonChar& c, char* buffer) {
  if (c.lone_surrogate) return span.substr(at, c.length);
  return {buffer, format_unicode_escape(c.code_point, buffer)};
}

// The span must hold whole chars. The view given to write may point into buffer, which ends with
// the iteration, so write must use it at once.
template <typename Write>
void for_each_escape(std::string_view span, Write&& write) {
  for (std::size_t at = 0; at < span.size();) {
    const JsonChar c = json_char_at(span, at);
    char buffer[max_unicode_escape_length];
    write(at, c.length, escapes(span, at, c, buffer));
    at += c.length;
  }
}

}  // namespace

JsonText find_json_addresses(std::string_view file, PageRange text, std::vector<Finding>& findings) {
  const std::string_view json = bytes_of(file, text);
  JsonText read = read_json_text(json);
  if (!read.valid) return read;
  for (const JsonString& string : read.strings) {
    // String offsets count from the JSON text: 5 to 12 in a script at 100 is 105 to 112 in the
    // file.
    const PageRange bytes{text.begin + string.begin, text.begin + string.end};
    if (!may_hold_address(bytes_of(file, bytes))) continue;
    find_value_addresses(file, bytes, decode_json_string(json, string, text.begin), Place::json_string,
                         json_escapes_change, findings);
  }
  return read;
}

std::vector<Finding> find_json_file_addresses(std::string_view file, std::string* not_read) {
  std::vector<Finding> findings;
  const JsonText read = find_json_addresses(file, {0, file.size()}, findings);
  // On success not_read is left untouched.
  if (read.valid) return findings;
  const LineColumn at = LineCounter(file).at(read.error.at);
  *not_read = "not valid JSON: " + std::string(read.error.what) + " at line " + std::to_string(at.line) +
              ", column " + std::to_string(at.column);
  return find_text_file_addresses(file);
}

bool json_escapes_change(std::string_view span) {
  bool changes = false;
  for_each_escape(span, [&](std::size_t at, std::size_t length, std::string_view escaped) {
    changes = changes || span.substr(at, length) != escaped;
  });
  return changes;
}

void write_json_escapes(std::string_view span, FILE* out) {
  for_each_escape(span, [out](std::size_t, std::size_t, std::string_view escaped) {
    std::fwrite(escaped.data(), 1, escaped.size(), out);
  });
}

void append_json_escapes(std::string_view span, std::string& text) {
  for_each_escape(span, [&text](std::size_t, std::size_t, std::string_view escaped) { text += escaped; });
}
