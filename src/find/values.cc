/*
 * Searches a value twice, as decoded text and as raw bytes, and appends the findings of both as
 * one sorted run. The decoded matches go in first, mapped back to their source bytes, so that a
 * raw match overlapping one marks it plain and adds no second finding. Whether each finding
 * changes is asked last, over its source range.
 */
#include "values.h"

#include <algorithm>

#include "addresses.h"

namespace {

// Ends are exclusive: [3, 7) and [7, 9) touch but do not overlap.
bool overlaps(const Finding& finding, PageRange bytes) {
  return finding.begin < bytes.end && bytes.begin < finding.end;
}

}  // namespace

void find_value_addresses(std::string_view file, PageRange bytes, DecodedText decoded, Place place,
                          bool (*changes)(std::string_view span), std::vector<Finding>& findings) {
  const std::size_t first = findings.size();
  const DecodedWindow window(std::move(decoded));
  for (const Match& match : find_addresses(window.text())) {
    const TextRange characters = text_range(match);
    const PageRange source = window.source_of(characters);
    std::string address(window.text(characters));
    const bool plain = bytes_of(file, source) == address;
    findings.push_back({source.begin, source.end, std::move(address), place, plain, false});
  }
  const std::size_t decoded_end = findings.size();
  for (const Match& match : find_addresses(bytes_of(file, bytes))) {
    const PageRange raw = page_range(match, bytes.begin);
    // Made again for each match, since the push_back below can move the vector's storage.
    const auto from = findings.begin() + static_cast<std::ptrdiff_t>(first);
    const auto to = findings.begin() + static_cast<std::ptrdiff_t>(decoded_end);
    if (auto other = std::find_if(from, to, [raw](const Finding& f) { return overlaps(f, raw); }); other != to) {
      other->plain = true;
      continue;
    }
    const TextRange touched = window.touched_by(raw);
    // A raw match that touches no decoded character has no source range to report.
    if (touched.begin >= touched.end) continue;
    const PageRange source = window.source_of(touched);
    findings.push_back({source.begin, source.end, std::string(bytes_of(file, raw)), place, true, false});
  }
  // Sorts from first on, so findings of earlier values keep their places.
  std::sort(findings.begin() + static_cast<std::ptrdiff_t>(first), findings.end(),
            [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
  for (std::size_t i = first; i < findings.size(); ++i) {
    Finding& finding = findings[i];
    finding.changed = changes(file.substr(finding.begin, finding.end - finding.begin));
  }
}
