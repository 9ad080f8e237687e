/*
 * Passes a name through unchanged, or quotes and escapes the whole of it once a single control
 * character is found.
 */
#include "shown_name.h"

#include <algorithm>

namespace {

bool is_control(char c) {
  // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string shown_name(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), is_control)) return std::string(name);
  std::string shown = "\"";
  for (char c : name) {
    switch (c) {
      case '\n': shown += "\\n"; break;
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '"': shown += "\\\""; break;
      case '\\': shown += "\\\\"; break;
      default:
        if (!is_control(c)) {
          shown += c;
          break;
        }
        const auto byte = static_cast<unsigned char>(c);
        shown += '\\';
        // Three octal digits, high bits first: 0x1B gives 0, 3, 3.
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
    }
  }
  return shown + "\"";
}
