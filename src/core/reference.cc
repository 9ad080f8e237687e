#include "reference.h"

#include "output.h"

std::size_t format_character_reference(unsigned char byte, char buffer[max_reference_length]) {
  std::size_t length = 0;
  buffer[length++] = '&';
  buffer[length++] = '#';
  if (byte >= 100) buffer[length++] = static_cast<char>('0' + byte / 100);
  if (byte >= 10) buffer[length++] = static_cast<char>('0' + byte / 10 % 10);
  buffer[length++] = static_cast<char>('0' + byte % 10);
  buffer[length++] = ';';
  return length;
}

void write_character_reference(unsigned char byte, FILE* out) {
  char reference[max_reference_length];
  const std::size_t length = format_character_reference(byte, reference);
  for (std::size_t i = 0; i < length; ++i) put_byte(reference[i], out);
}
