/*
 * Builds results by letting a callback print to a memory stream whose buffer becomes the result's
 * data. text_result goes through written_result, so both handle exhausted memory alike: an
 * out_of_memory status, or null when not even the Result could be allocated. The receiver owns the
 * result and its data, and frees both with veilmark_result_free.
 */
#include "result.h"

#include <cstdlib>

namespace {

Result* new_result(Status status) {
  Result* result = static_cast<Result*>(std::malloc(sizeof(Result)));
  if (result != nullptr) *result = {status, nullptr, 0, 0};
  return result;
}

}  // namespace

Result* written_result(const std::function<std::uint32_t(FILE*)>& write) {
  Result* result = new_result(ok);
  if (result == nullptr) return nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&result->data, &size);
  if (out == nullptr) {
    result->status = out_of_memory;
    return result;
  }
  result->count = write(out);
  // A memory stream fails only when it cannot grow.
  const bool failed = std::ferror(out) != 0;
  // Closing flushes the stream and settles data and size, so neither is read before it.
  if (std::fclose(out) != 0 || failed) {
    std::free(result->data);
    *result = {out_of_memory, nullptr, 0, 0};
    return result;
  }
  result->size = static_cast<std::uint32_t>(size);
  return result;
}

Result* text_result(Status status, std::string_view text, std::uint32_t count) {
  Result* result = written_result([&](FILE* out) {
    std::fwrite(text.data(), 1, text.size(), out);
    return count;
  });
  // An out_of_memory status must survive, so the caller's status replaces only ok.
  if (result != nullptr && result->status == ok) result->status = status;
  return result;
}

extern "C" {

// Room for size bytes, or null when memory is exhausted.
__attribute__((export_name("veilmark_alloc"))) void* veilmark_alloc(std::uint32_t size) {
  // malloc(0) may return null, which would look like exhausted memory.
  return std::malloc(size == 0 ? 1 : size);
}

__attribute__((export_name("veilmark_free"))) void veilmark_free(void* pointer) {
  std::free(pointer);
}

__attribute__((export_name("veilmark_result_free"))) void veilmark_result_free(Result* result) {
  if (result == nullptr) return;
  std::free(result->data);
  std::free(result);
}

}  // extern "C"
