// What the module's page calls (page_exports.cc) and the plug-ins' site
// call (program_exports.cc) share: the options their flags ask for, and
// what a rewritten page still shows.
#ifndef VEILMARK_WASM_PAGE_CALLS_H_
#define VEILMARK_WASM_PAGE_CALLS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "find/rewrite.h"
#include "program/sniff.h"

// Bits of the calls' flags.
constexpr std::uint32_t references_only = 1;  // no filler comment anywhere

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

#endif  // VEILMARK_WASM_PAGE_CALLS_H_
