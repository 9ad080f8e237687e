// What the module's page calls (page_exports.cc) and the plug-ins' site
// call (program_exports.cc) share: the options their flags ask for, and
// what a rewritten page still shows.
#ifndef VEILMARK_WASM_PAGE_CALLS_H_
#define VEILMARK_WASM_PAGE_CALLS_H_

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "find/rewrite.h"
#include "program/config.h"
#include "program/sniff.h"

// Bits of the calls' flags.
constexpr std::uint32_t references_only = 1;  // no filler comment anywhere

inline std::string unknown_kind(const char* word) {
  return std::string("unknown kind '") + word + "': page, xml, json, script or text";
}

inline PageOptions page_options(std::uint32_t flags, std::uint32_t seed) {
  PageOptions options;
  options.form = (flags & references_only) != 0 ? TextForm::references_only : TextForm::filler_after_at_sign;
  options.seed = seed;
  return options;
}

// Why a page handed over by JavaScript is refused, in veilmark-page's words,
// as standard input's: only for an encoding the tool cannot read.
inline std::string why_refused_page(std::string_view page) {
  FileKind kind;
  return why_refused("-", page, &kind);
}

// Only the findings that stand in plain form: in a page that is rewritten
// already, those that could not be hidden.
inline void keep_plain(std::vector<Finding>& findings) {
  std::erase_if(findings, [](const Finding& finding) { return !finding.plain; });
}

// A site's settings as the calls hand them over: a line "exclude\tGLOB"
// for each pattern, "allow\tADDRESS" for each address, and
// "referencesOnly" when it is on, as veilmark_site_settings writes them
// (which checked them); null for none.
inline Settings settings_of_lines(const char* lines) {
  Settings settings;
  for (std::string_view rest = lines == nullptr ? "" : lines; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::size_t tab = line.find('\t');
    const std::string_view key = line.substr(0, tab), value = tab == line.npos ? "" : line.substr(tab + 1);
    Glob glob;
    std::string error;
    if (key == "exclude" && Glob::parse(value, &glob, &error)) {
      settings.excludes.push_back(std::move(glob));
      settings.patterns.emplace_back(value);
    } else if (key == "allow" && value.find('@') != value.npos) {
      settings.allowed.add(value);
    } else if (key == "referencesOnly") {
      settings.references_only = true;
    }
  }
  return settings;
}

inline std::string lines_of_settings(const Settings& settings) {
  std::string lines;
  for (const std::string& pattern : settings.patterns) lines += "exclude\t" + pattern + "\n";
  for (const std::string& address : settings.allowed.addresses()) lines += "allow\t" + address + "\n";
  if (settings.references_only) lines += "referencesOnly\n";
  return lines;
}

#endif  // VEILMARK_WASM_PAGE_CALLS_H_
