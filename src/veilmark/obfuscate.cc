#include "obfuscate.h"

#include "filler.h"
#include "random.h"
#include "reference.h"
#include "seed.h"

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
