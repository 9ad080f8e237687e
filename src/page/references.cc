#include "references.h"

#include <cstdint>

#include "ascii.h"
#include "entities.h"

namespace {

constexpr char beyond_ascii = '\x80';

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A source byte as the address finder sees it.  NUL never reaches the
// document as itself: the tree builder drops it or makes it U+FFFD.
char as_decoded(char c) {
  return static_cast<unsigned char>(c) < 0x80 && c != '\0' ? c : beyond_ascii;
}

struct Reference {
  std::size_t length = 0;  // source bytes from the "&", 0 if none
  std::string_view value;  // what it stands for
  char code = 0;           // storage for a numeric reference's character
};

// The numeric character reference states, from the "#" on.
Reference numeric_reference(std::string_view source, std::size_t hash) {
  Reference reference;
  std::size_t i = hash + 1;
  const bool hex = i < source.size() && (source[i] == 'x' || source[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  std::uint32_t number = 0;
  for (; i < source.size(); ++i) {
    const int digit = hex ? hex_value(source[i]) : is_ascii_digit(source[i]) ? source[i] - '0' : -1;
    if (digit < 0) break;
    // Past U+10FFFF every value ends as U+FFFD; stop the number growing.
    if (number <= 0x10FFFF) number = number * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (i == digits) return reference;  // no digits: the "&#" stands as it is
  if (i < source.size() && source[i] == ';') ++i;
  reference.length = i - (hash - 1);
  // Zero and 0x80 to 0x9F become other characters, none of them ASCII.
  reference.code = number != 0 && number < 0x80 ? static_cast<char>(number) : beyond_ascii;
  return reference;
}

Reference reference_at(std::string_view source, std::size_t ampersand, bool in_attribute) {
  const std::size_t next = ampersand + 1;
  if (next >= source.size()) return {};
  if (source[next] == '#') return numeric_reference(source, next);
  if (!is_ascii_alphanumeric(source[next])) return {};
  const NamedReference* named = match_named_reference(source.substr(next));
  if (named == nullptr) return {};
  const std::size_t after = next + named->name.size();
  // In an attribute value a legacy name without its ";" is left alone
  // before a letter, a digit or "=", so that URL queries survive.
  if (in_attribute && named->name.back() != ';' && after < source.size() &&
      (source[after] == '=' || is_ascii_alphanumeric(source[after]))) {
    return {};
  }
  Reference reference;
  reference.length = after - ampersand;
  reference.value = named->value;
  return reference;
}

}  // namespace

DecodedText decode_references(std::string_view source, bool in_attribute) {
  DecodedText decoded;
  decoded.text.reserve(source.size());
  decoded.begin.reserve(source.size());
  decoded.end.reserve(source.size());
  auto add = [&decoded](char c, std::size_t begin, std::size_t end) {
    decoded.text.push_back(c);
    decoded.begin.push_back(begin);
    decoded.end.push_back(end);
  };
  for (std::size_t i = 0; i < source.size();) {
    Reference reference;
    if (source[i] == '&') reference = reference_at(source, i, in_attribute);
    if (reference.length == 0) {
      add(as_decoded(source[i]), i, i + 1);
      ++i;
      continue;
    }
    if (reference.value.empty()) {
      add(reference.code, i, i + reference.length);
    } else {
      for (char c : reference.value) add(c, i, i + reference.length);
    }
    i += reference.length;
  }
  return decoded;
}

namespace {

// Whether the "&" at text[amp] begins a reference that can decode to "@".
bool is_at_sign_reference(std::string_view text, std::size_t amp) {
  const std::string_view rest = text.substr(amp + 1);
  if (rest.substr(0, 6) == "commat") return true;
  if (rest.empty() || rest[0] != '#') return false;
  const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
  std::size_t i = hex ? 2 : 1;
  while (i < rest.size() && rest[i] == '0') ++i;
  if (rest.substr(i, 2) != (hex ? "40" : "64")) return false;
  // One digit more makes another number: "&#640;" is U+0280.
  const char after = i + 2 < rest.size() ? rest[i + 2] : ' ';
  return !(hex ? is_ascii_hex_digit(after) : is_ascii_digit(after));
}

}  // namespace

std::size_t last_at_sign_candidate(std::string_view text) {
  std::size_t last = text.rfind('@');
  // Only a reference after the last "@" can be later than it.
  const std::size_t from = last == std::string_view::npos ? 0 : last + 1;
  for (std::size_t amp = text.find('&', from); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
    if (is_at_sign_reference(text, amp)) last = amp;
  }
  return last;
}
