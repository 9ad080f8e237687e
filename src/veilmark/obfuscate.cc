#include "obfuscate.h"

#include <string_view>

#include "core/filler.h"
#include "core/random.h"
#include "core/reference.h"
#include "platform/seed.h"
#include "core/utf8.h"

bool arguments_are_ascii(int argc, char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) > 0x7F) return false;
    }
  }
  return true;
}

void write_obfuscated_text(int argc, char* const argv[], ArgumentEncoding encoding) {
  Random random(platform_seed());

  // Each argument is text of its own, read where it stands: a character cut
  // between two arguments is not one, and its bytes are written as bytes.
  for (int i = 1; i < argc; ++i) {
    for (std::string_view text = argv[i]; !text.empty();) {
      const Utf8Character c = encoding == ArgumentEncoding::utf8
                                  ? decode_utf8_or_byte(text)
                                  : Utf8Character{static_cast<unsigned char>(text[0]), 1};
      write_character_reference(c.code_point);
      write_filler_comment(random);
      text.remove_prefix(c.length);
    }
  }
}
