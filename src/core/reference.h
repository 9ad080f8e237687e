// HTML decimal character references, the form in which both programs write
// every byte they hide.
#ifndef VEILMARK_REFERENCE_H_
#define VEILMARK_REFERENCE_H_

#include <cstdio>

// Writes "&#", the byte's value in decimal without leading zeros, and ";".
void write_character_reference(unsigned char byte, FILE* out = stdout);

#endif  // VEILMARK_REFERENCE_H_
