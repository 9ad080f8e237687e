// The driver: every byte of the command-line text as an HTML decimal
// character reference, each followed by a filler comment.
#ifndef VEILMARK_OBFUSCATE_H_
#define VEILMARK_OBFUSCATE_H_

// Seeds the generator from the platform and writes the whole fragment for
// argv[1] to argv[argc - 1], joined with nothing between them, to standard
// output.  argv[0], the program's name, is never encoded.
void write_obfuscated_text(int argc, char* const argv[]);

#endif  // VEILMARK_OBFUSCATE_H_
