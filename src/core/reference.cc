/*
 * Builds a decimal reference in a caller's buffer, and writes one to a stream by way of that same
 * buffer form.
 */
#include "reference.h"

#include "output.h"

std::size_t format_character_reference(char32_t value, char buffer[max_reference_length]) {
  // The digits come out last first; seven at most, for 1114111.
  char digits[7];
  std::size_t count = 0;
  // The body runs once even for 0, which gives "&#0;".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  std::size_t length = 0;
  buffer[length++] = '&';
  buffer[length++] = '#';
  while (count != 0) buffer[length++] = digits[--count];
  buffer[length++] = ';';
  // No NUL is added, so callers must use this length.
  return length;
}

void write_character_reference(char32_t value, FILE* out) {
  char reference[max_reference_length];
  const std::size_t length = format_character_reference(value, reference);
  for (std::size_t i = 0; i < length; ++i) put_byte(reference[i], out);
}
