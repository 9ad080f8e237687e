#include "percent.h"

#include <string>
#include <utility>

#include "core/utf8.h"

namespace {

// The byte that the "%HH" at decoded.text[k] gives, each of its three
// characters the page's own byte, or -1.
int percent_byte(std::string_view page, const DecodedText& decoded, std::size_t k) {
  const std::string& text = decoded.text;
  if (k + 2 >= text.size() || text[k] != '%') return -1;
  for (std::size_t i = k; i < k + 3; ++i) {
    if (decoded.end[i] - decoded.begin[i] != 1 || page[decoded.begin[i]] != text[i]) return -1;
  }
  const int high = PercentAtSign::hex_value(static_cast<unsigned char>(text[k + 1]));
  const int low = PercentAtSign::hex_value(static_cast<unsigned char>(text[k + 2]));
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// How many bytes the UTF-8 character that starts with lead takes; 0 if no
// character starts with it.
std::size_t utf8_length(int lead) {
  return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// The length in bytes of the character that the "%HH"s from k give, or 0.
std::size_t percent_character(std::string_view page, const DecodedText& decoded, std::size_t k, char bytes[4]) {
  const int lead = percent_byte(page, decoded, k);
  const std::size_t length = lead < 0 ? 0 : utf8_length(lead);
  if (length == 0) return 0;
  bytes[0] = static_cast<char>(lead);
  for (std::size_t n = 1; n < length; ++n) {
    const int next = percent_byte(page, decoded, k + 3 * n);
    if (next < 0) return 0;
    bytes[n] = static_cast<char>(next);
  }
  return utf8_at(std::string_view(bytes, length), 0).length == length ? length : 0;
}

}  // namespace

bool percent_decode(std::string_view page, DecodedText& decoded) {
  if (decoded.text.find('%') == std::string::npos) return false;
  DecodedText out;
  out.text.reserve(decoded.text.size());
  bool any = false;
  for (std::size_t k = 0; k < decoded.text.size();) {
    char bytes[4];
    if (const std::size_t length = percent_character(page, decoded, k, bytes); length != 0) {
      out.append(std::string_view(bytes, length), decoded.begin[k], decoded.end[k + 3 * length - 1]);
      k += 3 * length;
      any = true;
      continue;
    }
    out.text += decoded.text[k];
    out.begin.push_back(decoded.begin[k]);
    out.end.push_back(decoded.end[k]);
    ++k;
  }
  if (any) decoded = std::move(out);
  return any;
}

bool is_plain(std::string_view bytes, std::string_view address) {
  if (bytes == address) return true;
  if (bytes.find('%') == std::string_view::npos) return false;
  DecodedText decoded;
  for (std::size_t i = 0; i < bytes.size(); ++i) decoded.append(bytes.substr(i, 1), i, i + 1);
  return percent_decode(bytes, decoded) && decoded.text == address;
}
