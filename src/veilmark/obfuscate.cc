#include "obfuscate.h"

#include <string>
#include <string_view>

#include "filler.h"
#include "random.h"
#include "reference.h"
#include "seed.h"
#include "utf8.h"

void write_obfuscated_text(int argc, char* const argv[], ArgumentEncoding encoding) {
  seed_random(platform_seed());

  // Joined first, so that where one argument ends leaves no trace, not even
  // in a character whose bytes two arguments share.
  std::string joined;
  for (int i = 1; i < argc; ++i) joined += argv[i];

  std::string_view text = joined;
  while (!text.empty()) {
    const Utf8Character c = encoding == ArgumentEncoding::utf8 ? decode_utf8_or_byte(text)
                                                               : Utf8Character{static_cast<unsigned char>(text[0]), 1};
    write_character_reference(c.code_point);
    write_filler_comment();
    text.remove_prefix(c.length);
  }
}
