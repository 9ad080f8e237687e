// The driver: the command-line text as HTML decimal character references,
// each followed by a filler comment.
#ifndef VEILMARK_OBFUSCATE_H_
#define VEILMARK_OBFUSCATE_H_

// How the arguments' bytes are read.
enum class ArgumentEncoding {
  // Each byte is one character, its reference the byte's value: what the
  // program has always written, and all it writes on Windows, where the
  // arguments come in the ANSI code page (one byte a character in
  // windows-1252).
  bytes,
  // Each valid UTF-8 sequence is one character, its reference the code
  // point's; a byte that is not part of one is a character of its own, as
  // with bytes.
  utf8,
};

// Whether every byte of argv[1] to argv[argc - 1] is ASCII, which reads the
// same in either encoding.
bool arguments_are_ascii(int argc, char* const argv[]);

// Seeds the generator from the platform and writes the whole fragment for
// argv[1] to argv[argc - 1], joined with nothing between them, to standard
// output.  argv[0], the program's name, is never encoded.
void write_obfuscated_text(int argc, char* const argv[], ArgumentEncoding encoding);

#endif  // VEILMARK_OBFUSCATE_H_
