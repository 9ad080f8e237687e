#include "reference.h"

#include "output.h"

void write_character_reference(unsigned char byte, FILE* out) {
  put_byte('&', out);
  put_byte('#', out);
  if (byte >= 100) put_byte('0' + byte / 100, out);
  if (byte >= 10) put_byte('0' + byte / 10 % 10, out);
  put_byte('0' + byte % 10, out);
  put_byte(';', out);
}
