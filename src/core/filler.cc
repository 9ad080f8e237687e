#include "filler.h"

#include <array>

#include "output.h"
#include "random.h"

namespace {

// The digits 1 to 8 and the letters B to Y and b to y: 56 characters, none
// of which can end a comment early or put "--" inside it.
constexpr std::array<bool, 256> make_filler_table() {
  std::array<bool, 256> table{};
  for (int c = '1'; c <= '8'; ++c) table[c] = true;
  for (int c = 'B'; c <= 'Y'; ++c) table[c] = true;
  for (int c = 'b'; c <= 'y'; ++c) table[c] = true;
  return table;
}

constexpr std::array<bool, 256> is_filler = make_filler_table();

template <typename Put>
void filler_comment(Random& random, Put&& put) {
  unsigned length = random.next() % 8 + 1;
  put('<');
  put('!');
  put('-');
  put('-');
  // Rejection sampling: a candidate that is not a filler character still
  // uses up its draw, so the sequence is the same on every platform.
  for (unsigned count = 0; count < length;) {
    unsigned candidate = random.next() % 256;
    if (is_filler[candidate]) {
      put(static_cast<char>(candidate));
      ++count;
    }
  }
  put('-');
  put('-');
  put('>');
}

}  // namespace

void write_filler_comment(Random& random, FILE* out) {
  filler_comment(random, [out](char c) { put_byte(static_cast<unsigned char>(c), out); });
}

void append_filler_comment(Random& random, std::string& text) {
  filler_comment(random, [&text](char c) { text += c; });
}
