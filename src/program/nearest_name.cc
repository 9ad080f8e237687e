#include "nearest_name.h"

#include <algorithm>

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the table: the one before the last for a swap.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

namespace {

constexpr std::size_t far = static_cast<std::size_t>(-1);

// How near typed is to name, as nearest_name counts it, less for nearer:
// twice the edits from the whole name, or 3 for 1 from a beginning of it,
// which the whole name 1 edit away beats ("--alow" is "--allow", not
// "--allow-file"); far when not near.
std::size_t nearness(std::string_view typed, std::string_view name) {
  const std::size_t whole = edit_distance(typed, name);
  if (whole <= (typed.size() <= 4 ? 1u : 2u)) return 2 * whole;
  if (typed.size() < 4) return far;
  // A beginning of about the typed word's length, one letter more or less.
  for (std::size_t length = typed.size() - 1; length <= typed.size() + 1 && length < name.size(); ++length) {
    if (edit_distance(typed, name.substr(0, length)) <= 1) return 3;
  }
  return far;
}

}  // namespace

std::string_view nearest_name(std::string_view typed, const std::vector<std::string_view>& names) {
  std::string_view best;
  std::size_t best_nearness = far;
  bool tied = false;
  for (std::string_view name : names) {
    const std::size_t n = nearness(typed, name);
    if (n < best_nearness) {
      best = name;
      best_nearness = n;
      tied = false;
    } else if (n == best_nearness && n != far) {
      tied = true;
    }
  }
  return tied ? std::string_view() : best;
}
