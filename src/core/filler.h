// Filler comments: an HTML comment of 1 to 8 random letters and digits after
// each character reference, so that the page source changes from run to run
// and shows no fixed text between the references.
#ifndef VEILMARK_FILLER_H_
#define VEILMARK_FILLER_H_

#include <cstdio>
#include <string>

#include "random.h"

// Writes one comment to out, drawing from random.
void write_filler_comment(Random& random, FILE* out = stdout);

// The same comment, with the same draws, appended to text.
void append_filler_comment(Random& random, std::string& text);

#endif  // VEILMARK_FILLER_H_
