#include "allowed.h"

#include <algorithm>

#include "core/ascii.h"

namespace {

std::string key(std::string_view address) {
  std::string key(address);
  const std::size_t at = key.rfind('@');
  for (std::size_t i = at == std::string::npos ? key.size() : at; i < key.size(); ++i) key[i] = to_ascii_lower(key[i]);
  return key;
}

// The findings inside findings[first] (a mailto: link's further addresses),
// which start after it and end within it: the index after the last.
std::size_t end_of_group(const std::vector<Finding>& findings, std::size_t first) {
  std::size_t last = first + 1;
  while (last < findings.size() && findings[last].end <= findings[first].end) ++last;
  return last;
}

}  // namespace

void AllowedAddresses::add(std::string_view address) {
  std::string entry = key(address);
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), entry);
  if (at == keys_.end() || *at != entry) keys_.insert(at, std::move(entry));
}

bool AllowedAddresses::allows(std::string_view address) const {
  return std::binary_search(keys_.begin(), keys_.end(), key(address));
}

void leave_allowed(std::vector<Finding>& findings, const AllowedAddresses& allowed) {
  std::vector<Finding> kept;
  kept.reserve(findings.size());
  for (std::size_t first = 0; first < findings.size();) {
    const std::size_t last = end_of_group(findings, first);
    const auto not_allowed = std::find_if(findings.begin() + static_cast<std::ptrdiff_t>(first),
                                          findings.begin() + static_cast<std::ptrdiff_t>(last),
                                          [&](const Finding& finding) { return !allowed.allows(finding.address); });
    if (not_allowed == findings.begin() + static_cast<std::ptrdiff_t>(last)) {
      // All allowed: the bytes stay, and a hidden text address before them
      // needs its comment at its end.
      if (!kept.empty() && kept.back().changed && kept.back().place == Place::text &&
          findings[first].place == Place::text) {
        kept.back().filler_at_end = true;
      }
      first = last;
      continue;
    }
    // Otherwise the group stays whole, named by an address that is not
    // allowed, which then has no finding of its own.
    const std::size_t named = static_cast<std::size_t>(not_allowed - findings.begin());
    const bool renamed = named != first;
    Finding head = std::move(findings[first]);
    if (renamed) {
      head.address = findings[named].address;
      head.plain = head.plain || findings[named].plain;
    }
    kept.push_back(std::move(head));
    for (std::size_t i = first + 1; i < last; ++i) {
      if (i != named && !allowed.allows(findings[i].address)) kept.push_back(std::move(findings[i]));
    }
    first = last;
  }
  findings = std::move(kept);
}
