/*
 * Compares two readings of one page in stages, findings first, then the rewritten page, then the
 * report, and returns a message for the first stage that differs. The second reading starts as a
 * copy of the first with its findings replaced, so a later difference comes from the findings
 * alone. Both outputs are captured in memory and compared byte by byte.
 */
#include "scan_paths.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>


std::string written_to_memory(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) throw std::runtime_error("open_memstream failed");
  write(stream);
  // Closing comes before the copy because buffer and size are only settled once the stream is
  // flushed or closed. The buffer is the caller's to free, even when closing fails.
  const bool closed = fclose(stream) == 0;
  std::string written = closed ? std::string(buffer, size) : std::string();
  free(buffer);
  if (!closed) throw std::runtime_error("writing to memory failed");
  return written;
}

namespace {

bool same_finding(const Finding& x, const Finding& y) {
  return x.begin == y.begin && x.end == y.end && x.address == y.address && x.place == y.place &&
         x.plain == y.plain && x.changed == y.changed && x.filler_at_end == y.filler_at_end;
}

// Where two outputs part, for the message; empty if they do not.
std::string parting(const char* what, std::string_view prefiltered, std::string_view whole) {
  if (prefiltered == whole) return "";
  // Stops at the shorter text's end, so "abc" against "abcd" gives 3.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(prefiltered.begin(), prefiltered.end(), whole.begin(), whole.end()).first - prefiltered.begin());
  return std::string(what) + " differs from byte " + std::to_string(at);
}

}  // namespace

std::string scan_difference(std::string_view page, TextForm form, std::uint32_t seed) {
  PageOptions options;
  options.form = form;
  options.seed = seed;
  const PageRewrite prefiltered = rewrite_page(page, options);
  // The same page through the same pipeline, its findings read whole.
  PageRewrite whole = prefiltered;
  whole.findings = find_page_addresses_up_to(page, page.size(), form, whole.bytes);
  const auto apart = std::mismatch(prefiltered.findings.begin(), prefiltered.findings.end(), whole.findings.begin(),
                                   whole.findings.end(), same_finding);
  // Both ends are checked because one list may merely be longer: with two equal findings and a
  // third only in whole, first is at its end and second names the third.
  if (apart.first != prefiltered.findings.end() || apart.second != whole.findings.end()) {
    const std::size_t at = apart.first != prefiltered.findings.end() ? apart.first->begin : apart.second->begin;
    return "the findings differ from the one at byte " + std::to_string(at) + " (" +
           std::to_string(prefiltered.findings.size()) + " findings read up to the last candidate, " +
           std::to_string(whole.findings.size()) + " read whole)";
  }
  const auto rewritten = [](const PageRewrite& rewrite) {
    return written_to_memory([&](FILE* out) { rewrite.write(out); });
  };
  const auto report = [](const PageRewrite& rewrite) {
    return written_to_memory([&](FILE* out) { rewrite.write_report("-", out); });
  };
  std::string difference = parting("the rewrite", rewritten(prefiltered), rewritten(whole));
  // The reports are produced only when the rewrites agree.
  return difference.empty() ? parting("the --check report", report(prefiltered), report(whole)) : difference;
}
