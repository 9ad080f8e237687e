// The page module for a WebAssembly host: a page's bytes go in through linear
// memory, and its rewrite or its check report comes back there.  Nothing here
// reads or writes a file, so the module needs nothing from WASI at run time
// (the C library's stdio imports three functions for the standard streams,
// which are never called: the host supplies stubs).
//
// The host calls veilmark_alloc for room for its input, copies the bytes in,
// and calls veilmark_rewrite or veilmark_check on them; both return a Result
// in linear memory, valid until the next call.  Out of memory is a status,
// never output cut short: where the C++ library aborts instead (an
// allocation inside the page module), the module traps, and the host takes
// a new instance.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "page.h"
#include "random.h"

namespace {

enum Status : std::int32_t { ok = 0, utf16_page = 1, out_of_memory = 2 };

// Bits of veilmark_rewrite's flags.
constexpr std::uint32_t references_only = 1;  // no filler comment anywhere

struct Result {
  std::int32_t status;
  char* data;           // the rewritten page, or the check report
  std::uint32_t size;
  std::uint32_t count;  // rewrite: 1 if the page changed; check: the addresses reported
};

Result result;

const Result* refuse_utf16() {
  std::free(result.data);
  result = {utf16_page, nullptr, 0, 0};
  return &result;
}

// Runs write into a fresh memory stream and leaves its bytes in result.
template <typename Write>
void collect(Write write) {
  std::free(result.data);
  result = {ok, nullptr, 0, 0};
  std::size_t size = 0;
  FILE* out = open_memstream(&result.data, &size);
  if (out == nullptr) {
    result.status = out_of_memory;
    return;
  }
  result.count = write(out);
  // A memory stream fails only when it cannot grow.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) {
    std::free(result.data);
    result = {out_of_memory, nullptr, 0, 0};
    return;
  }
  result.size = static_cast<std::uint32_t>(size);
}

// Text findings inside the spans, pairs of byte offsets in order, get
// character references alone, as findings in svg or math text do.
void references_alone(std::vector<Finding>& findings, const std::uint32_t* spans, std::uint32_t span_count) {
  std::uint32_t span = 0;
  for (Finding& finding : findings) {
    while (span < span_count && spans[2 * span + 1] <= finding.begin) ++span;
    if (span == span_count) return;
    if (finding.place == Place::text && spans[2 * span] <= finding.begin) finding.place = Place::foreign_text;
  }
}

}  // namespace

extern "C" {

// Room for size bytes, or null when memory is exhausted.
__attribute__((export_name("veilmark_alloc"))) void* veilmark_alloc(std::uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

__attribute__((export_name("veilmark_free"))) void veilmark_free(void* pointer) {
  std::free(pointer);
}

// The page rewritten as veilmark-page writes it with the seed.  With
// references_only in flags no filler comment is written; spans (span_count
// pairs of offsets, in order) mark the parts of the page where text gets
// none either.
__attribute__((export_name("veilmark_rewrite"))) const Result* veilmark_rewrite(const char* page, std::uint32_t size,
                                                                               std::uint32_t seed,
                                                                               std::uint32_t flags,
                                                                               const std::uint32_t* spans,
                                                                               std::uint32_t span_count) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refuse_utf16();
  std::vector<Finding> findings = find_page_addresses(text);
  if ((flags & references_only) != 0) {
    const std::uint32_t whole[] = {0, size};
    references_alone(findings, whole, 1);
  } else {
    references_alone(findings, spans, span_count);
  }
  collect([&](FILE* out) {
    seed_random(seed);
    write_rewritten_page(text, findings, out);
    return rewrite_changes(findings) ? 1u : 0u;
  });
  return &result;
}

// What veilmark-page --check prints for the page under the name.  With
// plain_only, only the addresses that stand in plain form: in a page that
// is rewritten already, those that could not be hidden.
__attribute__((export_name("veilmark_check"))) const Result* veilmark_check(const char* page, std::uint32_t size,
                                                                           const char* name,
                                                                           std::uint32_t plain_only) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refuse_utf16();
  std::vector<Finding> findings = find_page_addresses(text);
  if (plain_only != 0) {
    std::erase_if(findings, [](const Finding& finding) { return !finding.plain; });
  }
  collect([&](FILE* out) { return static_cast<std::uint32_t>(write_check_report(name, text, findings, out)); });
  return &result;
}

}  // extern "C"
