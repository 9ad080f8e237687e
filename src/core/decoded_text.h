// Text decoded from a file's bytes by some syntax (an HTML page's
// references, a JSON or script string's escapes, XML's references),
// keeping where each decoded byte came from.
#ifndef VEILMARK_DECODED_TEXT_H_
#define VEILMARK_DECODED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The byte that stands for a character not read (a page byte in another
// encoding, a byte that is no UTF-8, NUL): never well-formed UTF-8 on its
// own, so that a reader of the decoded text tells it from every character.
constexpr char unread_character = '\x80';

struct DecodedText {
  // The decoded characters in UTF-8, each not read as unread_character.
  std::string text;
  // text[k] was decoded from the source bytes begin[k] to end[k] (end
  // exclusive); each byte of a character's UTF-8, and each character of a
  // reference that stands for two, has the same range.
  std::vector<std::size_t> begin, end;

  // Appends the characters (UTF-8) as decoded from the source bytes
  // [from, to).
  void append(std::string_view characters, std::size_t from, std::size_t to) {
    text += characters;
    begin.insert(begin.end(), characters.size(), from);
    end.insert(end.end(), characters.size(), to);
  }
};

#endif  // VEILMARK_DECODED_TEXT_H_
