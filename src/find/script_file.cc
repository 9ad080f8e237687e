#include "script_file.h"

#include <algorithm>

#include "addresses.h"
#include "core/unicode_escape.h"
#include "text_file.h"
#include "values.h"

namespace {

// The escapes that a span's units are written as, unit by unit.
template <typename Write>
void for_each_escape(std::string_view span, Write&& write) {
  for (std::size_t at = 0; at < span.size();) {
    const LiteralUnit unit = read_literal_unit(span, at, LiteralKind::sloppy_string);
    if (unit.type == LiteralUnit::character) {
      char buffer[max_unicode_escape_length];
      write(std::string_view(buffer, format_unicode_escape(unit.code_point, buffer)));
    } else if (unit.type != LiteralUnit::line_continuation) {
      write(span.substr(at, unit.length));
    }
    at += unit.length;
  }
}

bool never_changes(std::string_view) { return false; }

// Whether a literal's bytes can hold an address: an "@", or an escape
// that may stand for one.
bool may_hold_address(std::string_view bytes) {
  return bytes.find_first_of("@\\") != std::string_view::npos;
}

// Where two readings' literals first part, npos if they do not.
std::size_t where_literals_part(const ScriptReading& a, const ScriptReading& b) {
  for (std::size_t i = 0; i < a.literals.size() || i < b.literals.size(); ++i) {
    if (i == a.literals.size()) return b.literals[i].begin;
    if (i == b.literals.size()) return a.literals[i].begin;
    const LiteralText &x = a.literals[i], &y = b.literals[i];
    if (x.begin != y.begin || x.end != y.end || x.tagged != y.tagged) return std::min(x.begin, y.begin);
  }
  return std::string_view::npos;
}

// A changed finding takes in the characters beside it, as far as they may
// be in an address, so that a regular expression over the rewrite finds
// none that the escapes' hex digits would join: in "\\x40jo@x.org" a
// finding of "\\x40jo" alone would leave "...\\u006f@x.org", whose
// "u006f@x.org" reads as an address.  Escapes beside it begin with "\\",
// which no address holds, and stay.
void widen_changed_findings(std::string_view page, PageRange literal, std::vector<Finding>& findings,
                            std::size_t first) {
  // The literal's units that are characters as they stand and may be in an
  // address, by where each begins: [begin, end).
  std::vector<PageRange> plain;
  for (std::size_t at = literal.begin; at < literal.end;) {
    const std::size_t length = read_literal_unit(page, at, LiteralKind::sloppy_string).length;
    if (page[at] != '\\' && may_be_in_address(page[at])) plain.push_back({at, at + length});
    at += length;
  }
  const auto plain_unit_ending_at = [&plain](std::size_t end) {
    const auto it = std::lower_bound(plain.begin(), plain.end(), end,
                                     [](const PageRange& unit, std::size_t at) { return unit.end < at; });
    return it != plain.end() && it->end == end ? it->begin : std::string_view::npos;
  };
  const auto plain_unit_beginning_at = [&plain](std::size_t begin) {
    const auto it = std::lower_bound(plain.begin(), plain.end(), begin,
                                     [](const PageRange& unit, std::size_t at) { return unit.begin < at; });
    return it != plain.end() && it->begin == begin ? it->end : std::string_view::npos;
  };
  for (std::size_t i = first; i < findings.size(); ++i) {
    Finding& finding = findings[i];
    if (!finding.changed) continue;
    const std::size_t floor = i > first ? std::max(literal.begin, findings[i - 1].end) : literal.begin;
    const std::size_t ceiling = i + 1 < findings.size() ? findings[i + 1].begin : literal.end;
    for (std::size_t at; finding.begin > floor && (at = plain_unit_ending_at(finding.begin)) != std::string_view::npos;) {
      finding.begin = at;
    }
    for (std::size_t at; finding.end < ceiling && (at = plain_unit_beginning_at(finding.end)) != std::string_view::npos;) {
      finding.end = at;
    }
  }
}

void find_in_literals(std::string_view page, std::size_t script_begin, const ScriptReading& reading,
                      std::vector<Finding>& findings) {
  for (const LiteralText& literal : reading.literals) {
    const PageRange bytes{script_begin + literal.begin, script_begin + literal.end};
    if (!may_hold_address(bytes_of(page, bytes))) continue;
    DecodedText decoded = decode_literal_text(page, bytes.begin, bytes.end, literal.kind);
    if (literal.tagged) {
      find_value_addresses(page, bytes, std::move(decoded), Place::script, never_changes, findings);
    } else {
      const std::size_t first = findings.size();
      find_value_addresses(page, bytes, std::move(decoded), Place::script_string, script_escapes_change, findings);
      widen_changed_findings(page, bytes, findings, first);
    }
  }
}

// The literals' addresses, and those that a regular expression finds
// elsewhere in the script's bytes (a comment, a regular expression, a
// name), which stay as they are.
void find_in_script(std::string_view page, PageRange script, const ScriptReading& reading,
                    std::vector<Finding>& findings) {
  const std::size_t first = findings.size();
  find_in_literals(page, script.begin, reading, findings);
  const std::size_t literal_end = findings.size();
  std::size_t next = first;
  for (const Match& match : find_addresses(bytes_of(page, script))) {
    const PageRange raw = page_range(match, script.begin);
    while (next < literal_end && findings[next].end <= raw.begin) ++next;
    if (next < literal_end && findings[next].begin < raw.end) continue;
    findings.push_back({raw.begin, raw.end, std::string(bytes_of(page, raw)), Place::script, true, false});
  }
  std::inplace_merge(findings.begin() + static_cast<std::ptrdiff_t>(first),
                     findings.begin() + static_cast<std::ptrdiff_t>(literal_end), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
}

}  // namespace

void write_script_escapes(std::string_view span, FILE* out) {
  for_each_escape(span, [out](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); });
}

void append_script_escapes(std::string_view span, std::string& text) {
  for_each_escape(span, [&text](std::string_view bytes) { text += bytes; });
}

bool script_escapes_change(std::string_view span) {
  std::size_t at = 0;
  bool same = true;
  for_each_escape(span, [&](std::string_view bytes) {
    same = same && span.substr(at, bytes.size()) == bytes;
    at += bytes.size();
  });
  return !same || at != span.size();
}

ScriptAddresses find_script_addresses(std::string_view page, PageRange script, SourceGoal goal,
                                      std::vector<Finding>& findings) {
  const ScriptReading reading = read_script(bytes_of(page, script), goal);
  if (!reading.certain()) return {false, reading.not_read, script.begin + reading.not_read_at};
  find_in_script(page, script, reading, findings);
  return {true, {}, 0};
}

ScriptFile find_script_file_addresses(std::string_view file) {
  ScriptFile result;
  // As in a page's scripts, only an "@" as it stands can show an address
  // to a regular expression; a script without one is not read.
  if (file.find('@') == std::string_view::npos) return result;
  const ScriptReading classic = read_script(file, SourceGoal::script);
  const ScriptReading module = read_script(file, SourceGoal::module);
  std::string why;
  std::size_t at = 0;
  if (!classic.certain()) {
    why = classic.not_read;
    at = classic.not_read_at;
  } else if (!module.certain()) {
    why = module.not_read + " (read as a module)";
    at = module.not_read_at;
  } else if (at = where_literals_part(classic, module); at != std::string_view::npos) {
    // An HTML-like comment ("<!--" or a "-->" that starts a line) is one in
    // a classic script only.
    why = "a literal that a classic script and a module read otherwise";
  } else {
    find_in_script(file, {0, file.size()}, classic, result.findings);
    return result;
  }
  // A script that holds no address as it stands (an "@" of a comment's
  // "@license", of a decorator) needs no word on why it was not read.
  result.findings = find_text_file_addresses(file);
  if (!result.findings.empty()) {
    const LineColumn where = LineCounter(file).at(at);
    result.not_read = "not read with certainty: " + why + " at line " + std::to_string(where.line) + ", column " +
                      std::to_string(where.column);
  }
  return result;
}
