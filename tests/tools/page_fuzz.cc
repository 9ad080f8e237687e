// libFuzzer target for the tokenizer and the rewrite.  For any bytes, the
// rewrite must be the page again with each changed address's bytes spelled
// as decimal references (in text a filler comment after each "@"; in a
// script's string literal as "\\u" escapes): with
// the references decoded and the comments removed, it is the input, whose
// own references in those places are decoded too.  The check decodes on its
// own rather than through references.h wherever it can, so that a fault
// shared by the finder and the decoder still shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/page.h"
#include "find/percent.h"
#include "find/rewrite.h"
#include "html/references.h"
#include "scan_paths.h"
#include "script/escapes.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t at) {
  fprintf(stderr, "page_fuzz: %s (byte %zu)\n", what, at);
  abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::uint32_t value, std::string& text) {
  if (value < 0x80) {
    text += static_cast<char>(value);
  } else if (value < 0x800) {
    text += static_cast<char>(0xC0 | (value >> 6));
    text += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    text += static_cast<char>(0xE0 | (value >> 12));
    text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (value >> 18));
    text += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// The characters of a span of ASCII bytes that holds only numeric
// references besides them, decoded as the HTML tokenizer does (";"
// optional, any number of leading zeros) into UTF-8.  Nothing if the span
// holds a named reference or a byte beyond ASCII or NUL, or a reference to
// 0x80 to 0x9F (which stand for windows-1252's characters), which this
// does not know.
std::optional<std::string> decode_numeric(std::string_view span) {
  std::string decoded;
  for (std::size_t i = 0; i < span.size();) {
    if (static_cast<unsigned char>(span[i]) >= 0x80 || span[i] == '\0') return std::nullopt;
    if (span[i] != '&') {
      decoded += span[i];
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j == span.size() || span[j] != '#') {
      if (j < span.size() && (span[j] | 0x20) >= 'a' && (span[j] | 0x20) <= 'z') return std::nullopt;
      decoded += '&';
      ++i;
      continue;
    }
    ++j;
    bool hex = j < span.size() && (span[j] | 0x20) == 'x';
    if (hex) ++j;
    std::size_t digits = j;
    std::uint32_t value = 0;
    while (j < span.size() && (hex ? hex_value(span[j]) >= 0 : is_digit(span[j]))) {
      const int digit = hex ? hex_value(span[j]) : span[j] - '0';
      if (value < 0x110000) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      ++j;
    }
    if (j == digits) {  // "&#" or "&#x" with no digits is not a reference
      decoded += span.substr(i, digits - i);
      i = digits;
      continue;
    }
    if (j < span.size() && span[j] == ';') ++j;
    if (value >= 0x80 && value < 0xA0) return std::nullopt;
    const bool replaced = value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    append_utf8(replaced ? 0xFFFD : value, decoded);
    i = j;
  }
  return decoded;
}

bool is_filler_character(char c) {
  return (c >= '1' && c <= '8') || (c >= 'B' && c <= 'Y') || (c >= 'b' && c <= 'y');
}

// The length of a filler comment at the start of text, or 0.
std::size_t filler_length(std::string_view text) {
  if (text.substr(0, 4) != "<!--") return 0;
  std::size_t n = 4;
  while (n < text.size() && n < 12 && is_filler_character(text[n])) ++n;
  if (n == 4 || text.substr(n, 3) != "-->") return 0;
  return n + 3;
}

// Reads one "&#N;" with N from 1 to 0x10FFFF off the front of text; 0 if
// there is none.
std::size_t decimal_reference(std::string_view text, unsigned* value) {
  if (text.substr(0, 2) != "&#") return 0;
  std::size_t n = 2;
  *value = 0;
  while (n < text.size() && n < 9 && is_digit(text[n])) *value = *value * 10 + static_cast<unsigned>(text[n++] - '0');
  if (n == 2 || text[2] == '0' || n >= text.size() || text[n] != ';' || *value > 0x10FFFF) return 0;
  return n + 1;
}

// The code point whose UTF-8 starts text[at], and its length.
unsigned code_point_at(std::string_view text, std::size_t at, std::size_t* length) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  *length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  unsigned value = *length == 1 ? lead : lead & (0x7F >> *length);
  for (std::size_t i = 1; i < *length && at + i < text.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return value;
}

// The four hex digits of a "\\u" escape at text[at], or -1.
long hex4(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\\u" || text.size() < at + 6) return -1;
  long value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    if (hex_value(text[i]) < 0) return -1;
    value = value * 16 + hex_value(text[i]);
  }
  return value;
}

// The UTF-16 units that the whole JSON chars of span stand for, decoded
// here on its own; nothing where span is not whole chars.
std::optional<std::u16string> json_units(std::string_view span) {
  std::u16string units;
  for (std::size_t i = 0; i < span.size();) {
    if (span[i] == '\\') {
      const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (i + 1 < span.size() && simple.find(span[i + 1]) != std::string_view::npos) {
        units += static_cast<char16_t>(meaning[simple.find(span[i + 1])]);
        i += 2;
        continue;
      }
      const long unit = hex4(span, i);
      if (unit < 0) return std::nullopt;
      units += static_cast<char16_t>(unit);
      i += 6;
      continue;
    }
    std::size_t length = 0;
    const unsigned code_point = code_point_at(span, i, &length);
    if (i + length > span.size()) return std::nullopt;
    if (code_point >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code_point);
    }
    i += length;
  }
  return units;
}

// A JSON string's finding is rewritten as one "\\u" escape for each UTF-16
// unit of its chars: JSON.parse reads the same string.  Returns where the
// rewrite goes on.
std::size_t check_json_finding(std::string_view span, std::string_view rewrite, std::size_t out, std::size_t at) {
  const std::optional<std::u16string> units = json_units(span);
  if (!units) fail("a JSON string's finding is not whole chars", at);
  for (const char16_t unit : *units) {
    if (hex4(rewrite, out) != unit) fail("a rewritten JSON address is not its chars' escapes", out);
    out += 6;
  }
  return out;
}

// A script literal's span rewritten from out on: each character of it as
// its "\\u" escape (a surrogate pair beyond the BMP), a byte of no UTF-8
// as it stands, a line continuation left out.  Returns where it ends.
std::size_t check_script_escapes(std::string_view span, std::string_view rewrite, std::size_t out) {
  for (std::size_t at = 0; at < span.size();) {
    const LiteralUnit unit = read_literal_unit(span, at, LiteralKind::sloppy_string);
    if (unit.type == LiteralUnit::character) {
      long value = hex4(rewrite, out);
      if (value < 0) fail("a rewritten script character is no \\u escape", out);
      out += 6;
      if (value >= 0xD800 && value <= 0xDBFF) {
        const long low = hex4(rewrite, out);
        if (low < 0xDC00 || low > 0xDFFF) fail("a surrogate pair cut short", out);
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        out += 6;
      }
      if (static_cast<char32_t>(value) != unit.code_point) fail("a \\u escape stands for another character", out);
    } else if (unit.type != LiteralUnit::line_continuation) {
      if (rewrite.substr(out, unit.length) != span.substr(at, unit.length)) fail("a unit not read changed", out);
      out += unit.length;
    }
    at += unit.length;
  }
  return out;
}

void check_rewrite(std::string_view page, const std::vector<Finding>& findings, std::string_view rewrite) {
  std::size_t in = 0, out = 0;
  for (const Finding& f : findings) {
    if (f.end <= f.begin || f.end > page.size()) fail("a finding empty or out of the page", f.begin);
    // An unchanged finding may lie inside a changed one (a mailto: link's
    // further addresses); the changed ones follow each other.
    if (!f.changed) continue;
    if (f.begin < in) fail("changed findings out of order or overlapping", f.begin);
    std::string_view before = page.substr(in, f.begin - in);
    if (rewrite.substr(out, before.size()) != before) fail("bytes outside the addresses changed", in);
    out += before.size();

    // The span's characters one source unit at a time (a byte, or a whole
    // reference), as the tokenizer reads them; where the span holds no
    // named reference, decoded here as well, independently.
    std::string_view span = page.substr(f.begin, f.end - f.begin);
    if (f.place == Place::json_string) {
      out = check_json_finding(span, rewrite, out, f.begin);
      in = f.end;
      continue;
    }
    if (f.place == Place::script_string) {
      out = check_script_escapes(span, rewrite, out);
      in = f.end;
      continue;
    }
    const bool in_attribute = f.place == Place::attribute || f.place == Place::mailto_link;
    const DecodedText decoded = decode_references(span, in_attribute, ByteEncoding::utf8);
    std::optional<std::string> numeric = decode_numeric(span);
    if (numeric && *numeric != decoded.text) fail("references decoded differently", f.begin);
    PercentAtSign percent;
    for (std::size_t k = 0; k < decoded.text.size();) {
      std::size_t next = k;
      while (next < decoded.text.size() && decoded.begin[next] == decoded.begin[k]) ++next;
      std::string_view unit = span.substr(decoded.begin[k], decoded.end[k] - decoded.begin[k]);
      std::size_t first_length = 0;
      const unsigned first = code_point_at(decoded.text, k, &first_length);
      const bool not_read_back = unit[0] != '&' && (first == 0 || first == '\r' || (first >= 0x80 && first <= 0x9F));
      if ((next == k + 1 && decoded.text[k] == unread_character) || not_read_back) {
        // Not read, or a character whose reference the parser reads as
        // another (NUL, CR, U+0080 to U+009F): the rewrite leaves it as it
        // stands.
        if (rewrite.substr(out, unit.size()) != unit) fail("a character not read changed", out);
        out += unit.size();
        percent = PercentAtSign();
        k = next;
        continue;
      }
      for (std::size_t character_length; k < next; k += character_length) {
        const unsigned code_point = code_point_at(decoded.text, k, &character_length);
        unsigned value;
        std::size_t length = decimal_reference(rewrite.substr(out), &value);
        if (length == 0) fail("a rewritten address is not all references", out);
        if (value != code_point) fail("a reference decodes to another character", out);
        out += length;
        const bool ends_percent_at_sign = percent.next(code_point);
        // Elsewhere a comment is not a comment, and the rewrite adds none.
        if (f.place != Place::text) continue;
        // There one follows each "@" and "%40", and the last character
        // where the finding says so, and nothing else.
        std::size_t filler = filler_length(rewrite.substr(out));
        const bool last = k + character_length == decoded.text.size();
        const bool wanted = decoded.text[k] == '@' || ends_percent_at_sign || (last && f.filler_at_end);
        // After the last character a comment of filler characters may be
        // the page's own, which follows the address in the page as well:
        // "t@b.cm<!--e-->".
        if (filler != 0 && last && !wanted && page.substr(f.end, filler) == rewrite.substr(out, filler)) filler = 0;
        if ((filler != 0) != wanted) fail("a filler comment missing or out of place", out);
        out += filler;
      }
    }
    in = f.end;
  }
  if (rewrite.substr(out) != page.substr(in)) fail("bytes after the last address changed", in);
}

// The page through veilmark-page's pipeline in one form, read as UTF-8
// whatever it declares, as the checks above decode it.
PageRewrite utf8_rewrite(std::string_view page, TextForm form) {
  PageRewrite rewrite;
  rewrite.page = page;
  rewrite.encoding = "utf-8";
  rewrite.seed = 1;
  rewrite.findings = find_page_addresses(page, form);
  return rewrite;
}

// The rewrite in one form, checked; returns it.
PageRewrite check_form(std::string_view page, TextForm form) {
  PageRewrite rewritten = utf8_rewrite(page, form);
  // Read only up to the last place an address can begin, the page gives
  // what it gives read whole.
  if (const std::string difference = scan_difference(page, form, 1); !difference.empty()) {
    fprintf(stderr, "page_fuzz: read up to its last candidate and read whole, %s\n", difference.c_str());
    abort();
  }
  const std::string rewrite = written_to_memory([&](FILE* out) { rewritten.write(out); });
  check_rewrite(page, rewritten.findings, rewrite);
  bool any_changed = false;
  for (const Finding& f : rewritten.findings) any_changed = any_changed || f.changed;
  if (rewritten.changed() != any_changed) fail("rewrite_changes disagrees with the findings", 0);
  if ((rewrite != page) != any_changed) fail("the rewrite differs without a change, or the reverse", 0);

  // A rewritten page is left as it is by a second run.
  if (utf8_rewrite(rewrite, form).changed()) fail("a second run would change the rewrite again", 0);
  return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);
  check_form(page, TextForm::references_only);
  const PageRewrite rewritten = check_form(page, TextForm::filler_after_at_sign);

  std::size_t exposed_count = 0;
  for (const Finding& f : rewritten.findings) exposed_count += exposed(f);
  std::size_t reported = 0;
  const std::string report = written_to_memory([&](FILE* out) { reported = rewritten.write_report("-", out); });
  std::size_t lines = 0;
  for (char c : report) lines += c == '\n';
  if (reported != exposed_count || lines != reported) {
    fail("the --check report is not one line for each exposed address", 0);
  }
  static_cast<void>(wide_encoding(page));

  // The same bytes as a JSON file: its strings' addresses escaped, or,
  // where it is no JSON text, nothing changed.
  PageOptions json;
  json.kind = FileKind::json;
  const PageRewrite as_json = rewrite_page(page, json);
  const std::string json_rewrite = written_to_memory([&](FILE* out) { as_json.write(out); });
  check_rewrite(page, as_json.findings, json_rewrite);
  if (!as_json.not_read.empty() && json_rewrite != page) fail("a file that is no JSON changed", 0);
  if (rewrite_page(json_rewrite, json).changed()) fail("a second run would change the JSON rewrite again", 0);
  return 0;
}
