/*
 * Writes what --check found in one of three forms, chosen once by format_. Findings go out as each
 * file is added, while the JSON form holds back its unread files and totals in members until
 * finish(), because they follow the findings array. The calls must therefore be add() for each
 * file and then finish() once. Names and messages pass through the escaping functions here on
 * their way into JSON or a workflow command.
 */
#include "report.h"

#include <algorithm>

#include "advice.h"
#include "core/utf8.h"
#include "shown_name.h"

namespace {

std::string percent_escaped(std::string_view text, std::string_view specials) {
  std::string escaped;
  for (char c : text) {
    // Only bytes listed in specials change, so UTF-8 text passes through whole.
    if (specials.find(c) == std::string_view::npos) {
      escaped += c;
      continue;
    }
    constexpr char hex[] = "0123456789ABCDEF";
    escaped += '%';
    // The high four bits and then the low four: ":" is 0x3A, which gives "3" and "A", so "%3A".
    escaped += hex[static_cast<unsigned char>(c) >> 4];
    escaped += hex[c & 0xF];
  }
  return escaped;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decode_utf8(text.substr(at));
    // A length of 0 means no valid character starts here. Moving on by a single byte keeps the
    // loop going and gives one U+FFFD for each bad byte: "\xE2\x82 cut" begins with two.
    if (character.length == 0) {
      quoted += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    const char32_t c = character.code_point;
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted.append(text.substr(at, character.length));
    }
    at += character.length;
  }
  return quoted + "\"";
}

std::string workflow_data(std::string_view text) {
  return percent_escaped(text, "%\r\n");
}

std::string workflow_property(std::string_view text) {
  return percent_escaped(text, "%\r\n:,");
}

bool Report::add(const std::string& name, const PageRewrite& rewrite) {
  switch (format_) {
    case ReportFormat::text: return rewrite.write_report(shown_name(name).c_str(), out_) > 0;
    case ReportFormat::json: add_json(name, rewrite); break;
    case ReportFormat::github: add_github(name, rewrite); break;
  }
  // The text form has returned by its own count; the other two share this answer, in which a file
  // not read by its syntax counts as reported even with no findings.
  return !rewrite.not_read.empty() ||
         std::any_of(rewrite.findings.begin(), rewrite.findings.end(), [](const Finding& f) { return exposed(f); });
}

void Report::begin_json() {
  // Both add_json and finish() call this, so a run that added no file still opens its document,
  // and begun_ keeps it from being opened twice.
  if (!begun_) std::fputs("{\"findings\": [", out_);
  begun_ = true;
}

// A finding to a line, so that a long report reads as it is written.
void Report::add_json(const std::string& name, const PageRewrite& rewrite) {
  begin_json();
  ++files_;
  const std::string file = json_string(name);
  if (!rewrite.not_read.empty()) {
    // Kept for finish(), as the findings array is still open at this point.
    not_read_ += std::string(not_read_.empty() ? "\n" : ",\n") + "{\"file\": " + file +
                 ", \"reason\": " + json_string(rewrite.not_read) + "}";
  }
  LineCounter lines(rewrite.page);
  for_each_reported(rewrite, [&](const Finding& finding, Cause cause) {
    const LineColumn at = lines.at(finding.begin);
    // The comma depends on the findings of the whole run, not of this file, since all files share
    // one array.
    std::fprintf(out_, "%s\n{\"file\": %s, \"line\": %zu, \"column\": %zu, \"address\": %s, \"place\": %s, "
                 "\"hideable\": %s, \"reason\": %s}",
                 findings_ == 0 ? "" : ",", file.c_str(), at.line, at.column, json_string(finding.address).c_str(),
                 json_string(place_words(finding)).c_str(), cause == Cause::hidden ? "true" : "false",
                 json_string(finding_reason(rewrite, finding, cause)).c_str());
    ++findings_;
    if (cause == Cause::hidden) ++hideable_;
  });
}

// Errors all: under --check an address that -i would hide is as exposed as
// any until it is hidden.
void Report::add_github(const std::string& name, const PageRewrite& rewrite) {
  const std::string file = workflow_property(name);
  if (!rewrite.not_read.empty()) {
    std::fprintf(out_, "::error file=%s,title=%s::%s\n", file.c_str(),
                 workflow_property("File not read by its syntax").c_str(), workflow_data(rewrite.not_read).c_str());
  }
  LineCounter lines(rewrite.page);
  for_each_reported(rewrite, [&](const Finding& finding, Cause cause) {
    const LineColumn at = lines.at(finding.begin);
    // Joined raw and escaped once as a whole below; escaping a part beforehand would turn its "%"
    // into "%2525".
    const std::string message = finding.address + " in " + place_words(finding) + ": " +
                                finding_reason(rewrite, finding, cause);
    std::fprintf(out_, "::error file=%s,line=%zu,col=%zu,title=%s::%s\n", file.c_str(), at.line, at.column,
                 workflow_property("Exposed e-mail address").c_str(), workflow_data(message).c_str());
  });
}

void Report::finish() {
  if (format_ != ReportFormat::json) return;
  begin_json();
  // With nothing found and nothing unread, this closes both arrays as "[]".
  std::fprintf(out_, "%s],\n\"files\": [%s%s],\n", findings_ == 0 ? "" : "\n", not_read_.c_str(),
               not_read_.empty() ? "" : "\n");
  // hideable_ rises only along with findings_, so the difference cannot wrap: 5 findings with 2
  // hideable leave 3 exposed.
  std::fprintf(out_, "\"summary\": {\"files\": %zu, \"findings\": %zu, \"hideable\": %zu, \"exposed\": %zu}}\n",
               files_, findings_, hideable_, findings_ - hideable_);
}
