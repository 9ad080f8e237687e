#include "obfuscate.h"

#include "filler.h"
#include "random.h"
#include "reference.h"
#include "seed.h"

void write_obfuscated_text(int argc, char* const argv[]) {
  seed_random(platform_seed());

  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      write_character_reference(static_cast<unsigned char>(*p));
      write_filler_comment();
    }
  }
}
