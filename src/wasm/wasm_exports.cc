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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html/encoding.h"
#include "find/page.h"
#include "core/random.h"
#include "program/sniff.h"
#include "program/summary.h"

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

// The encoding of the last page rewritten or checked, for the run's summary.
std::string_view last_encoding = "utf-8";

// How the page's bytes are read: in the encoding its byte order mark or its
// <meta charset> declares, else in the one of the label (null or empty for
// none; a known one, see veilmark_encoding_known), else as UTF-8, as
// veilmark-page reads a page with --encoding=LABEL or without it.
ByteEncoding page_byte_encoding(std::string_view page, const char* label) {
  last_encoding = page_encoding(page, label != nullptr ? label : "").name;
  return byte_encoding(last_encoding);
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

// The findings of the last rewrite or check, for the run's summary.
std::vector<Finding> last_findings;

}  // namespace

extern "C" {

// Whether veilmark-page --encoding takes the label: 1 if an encoding has it.
__attribute__((export_name("veilmark_encoding_known"))) std::uint32_t veilmark_encoding_known(const char* label) {
  return encoding_for_label(label).empty() ? 0 : 1;
}

// Room for size bytes, or null when memory is exhausted.
__attribute__((export_name("veilmark_alloc"))) void* veilmark_alloc(std::uint32_t size) {
  return std::malloc(size == 0 ? 1 : size);
}

__attribute__((export_name("veilmark_free"))) void veilmark_free(void* pointer) {
  std::free(pointer);
}

// The page rewritten as veilmark-page writes it with the seed; with
// references_only in flags, as with --references-only; with the label (or
// null), as with --encoding=LABEL.
__attribute__((export_name("veilmark_rewrite"))) const Result* veilmark_rewrite(const char* page, std::uint32_t size,
                                                                               std::uint32_t seed,
                                                                               std::uint32_t flags,
                                                                               const char* label) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refuse_utf16();
  const ByteEncoding encoding = page_byte_encoding(text, label);
  const TextForm form = (flags & references_only) != 0 ? TextForm::references_only : TextForm::filler_after_at_sign;
  std::vector<Finding> findings = find_page_addresses(text, form, encoding);
  collect([&](FILE* out) {
    Random random(seed);
    write_rewritten_page(text, findings, random, out, encoding);
    return rewrite_changes(findings) ? 1u : 0u;
  });
  last_findings = std::move(findings);
  return &result;
}

// What veilmark-page --check prints for the page under the name, with the
// label (or null) as with --encoding=LABEL.  With plain_only, only the
// addresses that stand in plain form: in a page that is rewritten already,
// those that could not be hidden.
__attribute__((export_name("veilmark_check"))) const Result* veilmark_check(const char* page, std::uint32_t size,
                                                                           const char* name,
                                                                           std::uint32_t plain_only,
                                                                           const char* label) {
  const std::string_view text(page, size);
  if (wide_encoding(text) != nullptr) return refuse_utf16();
  std::vector<Finding> findings =
      find_page_addresses(text, TextForm::filler_after_at_sign, page_byte_encoding(text, label));
  if (plain_only != 0) {
    std::erase_if(findings, [](const Finding& finding) { return !finding.plain; });
  }
  collect([&](FILE* out) { return static_cast<std::uint32_t>(write_check_report(name, text, findings, out)); });
  last_findings = std::move(findings);
  return &result;
}

}  // extern "C"

// What veilmark-page's program says beside the pages, from the same code as
// the native program's: why it refuses a file, and its summary.

namespace {

// The summary of a run, written to a memory stream; each call hands the host
// what it wrote since the call before, for standard error.
std::optional<Summary> summary;
FILE* summary_stream = nullptr;
char* summary_text = nullptr;
std::size_t summary_size = 0, summary_handed = 0;

const Result* hand_nothing() {
  collect([](FILE*) { return 0u; });
  return &result;
}

const Result* hand_summary() {
  if (std::fflush(summary_stream) != 0) {
    std::free(result.data);
    result = {out_of_memory, nullptr, 0, 0};
    return &result;
  }
  const std::size_t from = summary_handed;
  summary_handed = summary_size;
  collect([&](FILE* out) {
    return static_cast<std::uint32_t>(std::fwrite(summary_text + from, 1, summary_size - from, out));
  });
  return &result;
}

void end_summary() {
  if (summary_stream == nullptr) return;
  summary.reset();
  std::fclose(summary_stream);
  std::free(summary_text);
  summary_stream = nullptr;
  summary_text = nullptr;
}

}  // namespace

extern "C" {

// Why veilmark-page leaves the page read from the file name as it is, in
// the words of its message, or nothing (size 0) to take it.
__attribute__((export_name("veilmark_why_refused"))) const Result* veilmark_why_refused(const char* page,
                                                                                       std::uint32_t size,
                                                                                       const char* name) {
  const std::string why = why_refused(name, std::string_view(page, size));
  collect([&](FILE* out) { return static_cast<std::uint32_t>(std::fwrite(why.data(), 1, why.size(), out)); });
  return &result;
}

// Begins a run's summary, as veilmark-page -v (verbose) or --check (check)
// keeps it; false when memory is exhausted.
__attribute__((export_name("veilmark_summary_start"))) std::uint32_t veilmark_summary_start(std::uint32_t check,
                                                                                           std::uint32_t verbose) {
  end_summary();
  summary_handed = 0;
  summary_stream = open_memstream(&summary_text, &summary_size);
  if (summary_stream == nullptr) return 0;
  summary.emplace(check != 0, verbose != 0, summary_stream);
  return 1;
}

// Adds the last page rewritten or checked, under the name, to the summary,
// with -v first the line for a page in an encoding that is not read.  An
// instance that has none (the host took a new one after a trap) says
// nothing.
__attribute__((export_name("veilmark_summary_add"))) const Result* veilmark_summary_add(const char* name) {
  if (!summary) return hand_nothing();
  if (byte_encoding(last_encoding) == ByteEncoding::unread) summary->encoding_not_read(name, last_encoding);
  summary->add(name, last_findings);
  return hand_summary();
}

// Ends the summary: its total and its advice.
__attribute__((export_name("veilmark_summary_finish"))) const Result* veilmark_summary_finish() {
  if (!summary) return hand_nothing();
  summary->finish();
  hand_summary();
  end_summary();
  return &result;
}

}  // extern "C"
