#include "scan_paths.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/random.h"

std::string written_to_memory(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) throw std::runtime_error("open_memstream failed");
  write(stream);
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
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(prefiltered.begin(), prefiltered.end(), whole.begin(), whole.end()).first - prefiltered.begin());
  return std::string(what) + " differs from byte " + std::to_string(at);
}

}  // namespace

std::string scan_difference(std::string_view page, TextForm form, ByteEncoding encoding, std::uint32_t seed) {
  const std::vector<Finding> prefiltered = find_page_addresses(page, form, encoding, Scan::up_to_last_candidate);
  const std::vector<Finding> whole = find_page_addresses(page, form, encoding, Scan::whole_page);
  const auto apart = std::mismatch(prefiltered.begin(), prefiltered.end(), whole.begin(), whole.end(), same_finding);
  if (apart.first != prefiltered.end() || apart.second != whole.end()) {
    const std::size_t at = apart.first != prefiltered.end() ? apart.first->begin : apart.second->begin;
    return "the findings differ from the one at byte " + std::to_string(at) + " (" +
           std::to_string(prefiltered.size()) + " findings read up to the last candidate, " +
           std::to_string(whole.size()) + " read whole)";
  }
  const auto rewrite = [&](const std::vector<Finding>& findings) {
    return written_to_memory([&](FILE* out) {
      Random random(seed);
      write_rewritten_page(page, findings, random, out, encoding);
    });
  };
  const auto report = [&](const std::vector<Finding>& findings) {
    return written_to_memory([&](FILE* out) { write_check_report("-", page, findings, out); });
  };
  std::string difference = parting("the rewrite", rewrite(prefiltered), rewrite(whole));
  return difference.empty() ? parting("the --check report", report(prefiltered), report(whole)) : difference;
}
