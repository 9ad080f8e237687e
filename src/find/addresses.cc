#include "addresses.h"

#include <cstring>

#include "core/ascii.h"
#include "unicode.h"

namespace {

bool is_ascii_label_character(char c) {
  return is_ascii_alphanumeric(c) || c == '-';
}

// RFC 5322's specials that a local part may hold and that do not stand
// around addresses as they are written: an apostrophe ("o'neil"), but not
// "/", "?", "=", "&" or "#", which stand before an address in a URL's path
// or query ("https://example.org/?to=jo@example.org").  At its start they
// are punctuation or markup ("'jo@example.org'", "*jo@example.org*").
bool is_local_special(char c) {
  return std::string_view("!$'*^`{|}~").find(c) != std::string_view::npos;
}

bool is_ascii_local_character(char c) {
  return is_ascii_label_character(c) || c == '.' || c == '_' || c == '%' || c == '+' || is_local_special(c);
}

bool is_beyond_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// The length of the character that starts at text[i] if a label may hold
// it (ASCII letters, digits and "-"; letters, marks and numbers of any
// script), else 0.
std::size_t label_character_at(std::string_view text, std::size_t i) {
  if (!is_beyond_ascii(text[i])) return is_ascii_label_character(text[i]) ? 1 : 0;
  const Utf8Character character = utf8_at(text, i);
  return character.length != 0 && character_kind(character.code_point) != CharacterKind::other ? character.length
                                                                                             : 0;
}

// The length of the character that ends before text[end] if a local part
// may hold it, else 0.
std::size_t local_character_before(std::string_view text, std::size_t end) {
  if (!is_beyond_ascii(text[end - 1])) return is_ascii_local_character(text[end - 1]) ? 1 : 0;
  const Utf8Character character = utf8_before(text, end);
  return character.length != 0 && character_kind(character.code_point) != CharacterKind::other ? character.length
                                                                                             : 0;
}

// Retina image names are written "name@2x.png": the "domain" ends in a file
// type, not a top-level domain.
bool is_image_extension(std::string_view label) {
  for (std::string_view extension : {"png", "jpg", "jpeg", "gif", "svg", "webp", "avif", "ico", "bmp", "tif", "tiff"}) {
    if (equals_ignoring_case(label, extension)) return true;
  }
  return false;
}

// Two letters or more, of any one script or several ("org", "рф").
bool is_top_level_domain(std::string_view label) {
  if (is_image_extension(label)) return false;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < label.size(); ++letters) {
    if (!is_beyond_ascii(label[i])) {
      if (!is_ascii_alpha(label[i++])) return false;
      continue;
    }
    const Utf8Character character = utf8_at(label, i);
    if (character.length == 0 || character_kind(character.code_point) != CharacterKind::letter) return false;
    i += character.length;
  }
  return letters >= 2;
}

// The end of the domain that starts at start, or start if there is none:
// labels joined by single dots, the domain ending with the last label that
// can be a top-level domain.
std::size_t domain_end(std::string_view text, std::size_t start) {
  std::size_t end = start;
  std::size_t labels = 0;
  for (std::size_t i = start;;) {
    const std::size_t label = i;
    for (std::size_t length; i < text.size() && (length = label_character_at(text, i)) != 0;) i += length;
    std::size_t label_end = i;
    while (label_end > label && text[label_end - 1] == '-') --label_end;
    if (label_end == label || text[label] == '-') break;
    if (++labels >= 2 && is_top_level_domain(text.substr(label, label_end - label))) end = label_end;
    if (label_end < i || i >= text.size() || text[i] != '.') break;
    ++i;
  }
  return end;
}

// Whether the local part that starts at start is the user of a URL
// ("scheme://user@host", "scheme://user:password@host").
bool is_url_user(std::string_view text, std::size_t start) {
  std::size_t i = start;
  if (i > 0 && text[i - 1] == ':') {
    --i;
    while (i > 0 && text[i - 1] != '/' && text[i - 1] != '@' && text[i - 1] != ' ' && text[i - 1] != '\n' &&
           text[i - 1] != '\t')
      --i;
  }
  return i >= 2 && text[i - 1] == '/' && text[i - 2] == '/';
}

}  // namespace

std::vector<Match> find_addresses(std::string_view text) {
  std::vector<Match> found;
  std::size_t from = 0;
  while (from < text.size()) {
    const void* at_sign = std::memchr(text.data() + from, '@', text.size() - from);
    if (at_sign == nullptr) break;
    const std::size_t at = static_cast<const char*>(at_sign) - text.data();
    from = at + 1;
    std::size_t begin = at;
    const std::size_t floor = found.empty() ? 0 : found.back().end;
    for (std::size_t length; begin > floor && (length = local_character_before(text, begin)) != 0 &&
                             begin - length >= floor;) {
      begin -= length;
    }
    // Dots and dashes before an address are punctuation, or a comment's "--".
    while (begin < at && (text[begin] == '.' || text[begin] == '-' || is_local_special(text[begin]))) ++begin;
    if (begin == at) continue;
    if (begin > 0 && text[begin - 1] == '@') continue;
    if (is_url_user(text, begin)) continue;
    const std::size_t end = domain_end(text, at + 1);
    if (end == at + 1) continue;
    found.push_back({begin, end});
    from = end;
  }
  return found;
}
