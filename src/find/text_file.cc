/*
 * Turns each match over the file's raw bytes into a finding marked plain and unchanged, in match
 * order.
 */
#include "text_file.h"

#include "addresses.h"

std::vector<Finding> find_text_file_addresses(std::string_view file) {
  std::vector<Finding> findings;
  for (const Match& match : find_addresses(file)) {
    findings.push_back({match.begin, match.end, std::string(file.substr(match.begin, match.end - match.begin)),
                        Place::text_file, true, false});
  }
  return findings;
}
