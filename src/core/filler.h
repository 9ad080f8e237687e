// Filler comments: an HTML comment of 1 to 8 random letters and digits after
// each character reference, so that the page source changes from run to run
// and shows no fixed text between the references.
#ifndef VEILMARK_FILLER_H_
#define VEILMARK_FILLER_H_

#include <cstdio>

#include "random.h"

// Writes one comment to out, drawing from random.
void write_filler_comment(Random& random, FILE* out = stdout);

#endif  // VEILMARK_FILLER_H_
