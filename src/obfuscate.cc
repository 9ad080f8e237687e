/*
 * Writes each byte of the arguments after argv[0] as a decimal character reference followed by
 * filler, with nothing marking where one argument ends.
 */
#include "obfuscate.h"

#include "filler.h"
#include "output.h"
#include "random.h"
#include "seed.h"

void write_character_reference(unsigned char byte) {
  put_byte('&');
  put_byte('#');
  if (byte >= 100) put_byte('0' + byte / 100);
  // Tests the whole byte, not the digit, so 105 keeps its middle zero.
  if (byte >= 10) put_byte('0' + byte / 10 % 10);
  put_byte('0' + byte % 10);
  put_byte(';');
}

void write_obfuscated_text(int argc, char* const argv[]) {
  // The module address first, then the tick count; their sum wraps.
  std::uint32_t seed = module_load_address();
  seed += milliseconds_since_boot();
  seed_random(seed);

  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      write_character_reference(static_cast<unsigned char>(*p));
      write_filler_comment();
    }
  }
}
