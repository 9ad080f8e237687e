// What each of the module's exports returns: a result in linear memory
// that the host reads and then frees with veilmark_result_free.  Nothing
// is kept from one call to the next.
#ifndef VEILMARK_WASM_RESULT_H_
#define VEILMARK_WASM_RESULT_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

enum Status : std::int32_t {
  ok = 0,
  utf16_page = 1,        // data: why the page is refused
  out_of_memory = 2,     // no data
  trouble = 3,           // data: what went wrong, in the program's words
  no_seed = 4,           // none given, nor in the environment
  unknown_encoding = 5,  // data: why the encoding's label is refused, in the program's words
};

struct Result {
  std::int32_t status;
  char* data;
  std::uint32_t size;
  std::uint32_t count;  // what the export says it counts
};

// A result whose data is what write puts on the stream, its count what
// write returns; the status out_of_memory if the stream could not grow.
// Null when memory is exhausted.
Result* written_result(const std::function<std::uint32_t(FILE*)>& write);

// A result of the status with the text as its data.
Result* text_result(Status status, std::string_view text, std::uint32_t count = 0);

extern "C" void veilmark_result_free(Result* result);

#endif  // VEILMARK_WASM_RESULT_H_
