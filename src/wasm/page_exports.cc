// The page module's calls for the npm package's API: a page's bytes go in
// through linear memory, and its rewrite or its check report comes back in
// a result (result.h).  Nothing here reads or writes a file.  Out of memory
// is a status, never output cut short: where the C++ library aborts instead
// (an allocation inside the page module), the module traps, and the host
// takes a new instance.
#include <cstdint>
#include <string_view>

#include "find/rewrite.h"
#include "html/encoding.h"
#include "page_calls.h"
#include "program/sniff.h"
#include "result.h"

namespace {

// UTF-16 and UTF-32 pages are refused, in veilmark-page's words.
Result* refused(std::string_view page) {
  return text_result(utf16_page, why_refused_page(page));
}

}  // namespace

extern "C" {

// The page rewritten as veilmark-page writes it with the seed; with
// references_only in flags, as with --references-only.  The count is 1 if
// the page changed.
__attribute__((export_name("veilmark_rewrite"))) Result* veilmark_rewrite(const char* page, std::uint32_t size,
                                                                         std::uint32_t seed, std::uint32_t flags) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refused(text);
  const PageRewrite rewrite = rewrite_page(text, page_options(flags, seed));
  return written_result([&](FILE* out) {
    rewrite.write(out);
    return rewrite.changed() ? 1u : 0u;
  });
}

// What veilmark-page --check prints for the page under the name; the count
// is its lines.  With plain_only, only the addresses that stand in plain
// form: in a page that is rewritten already, those that could not be
// hidden.
__attribute__((export_name("veilmark_check"))) Result* veilmark_check(const char* page, std::uint32_t size,
                                                                     const char* name, std::uint32_t plain_only) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refused(text);
  PageRewrite rewrite = rewrite_page(text, PageOptions());
  if (plain_only != 0) keep_plain(rewrite.findings);
  return written_result([&](FILE* out) { return static_cast<std::uint32_t>(rewrite.write_report(name, out)); });
}

}  // extern "C"
