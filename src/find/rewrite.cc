/*
 * Picks by file kind the reader that finds a page's addresses, and later the writer that puts the
 * page out again. rewrite_page gathers in a PageRewrite the findings and what writing needs with
 * them: the page's view, the seed and the byte encoding. write and write_report read only that
 * result and leave it as it is, so either can be called first, or more than once.
 */
#include "rewrite.h"

#include "core/random.h"
#include "html/encoding.h"
#include "json_file.h"
#include "script_file.h"
#include "text_file.h"
#include "xml_file.h"

PageRewrite rewrite_page(std::string_view page, const PageOptions& options) {
  PageRewrite rewrite;
  rewrite.kind = options.kind;
  rewrite.page = page;
  rewrite.seed = options.seed;
  switch (options.kind) {
    case FileKind::page: {
      const PageEncoding encoding = page_encoding(page, options.encoding_label);
      rewrite.encoding = encoding.name;
      rewrite.not_utf8 = encoding.source == EncodingSource::not_utf8;
      // Kept in the result because write must take the page's bytes in the same encoding as the
      // finding did.
      rewrite.bytes = byte_encoding(rewrite.encoding);
      rewrite.findings = find_page_addresses(page, options.form, rewrite.bytes);
      break;
    }
    case FileKind::xml: {
      XmlFileReading reading = find_xml_file_addresses(page, options.form);
      rewrite.findings = std::move(reading.findings);
      rewrite.not_read = std::move(reading.not_read);
      rewrite.feed = reading.feed;
      break;
    }
    case FileKind::json:
      rewrite.findings = find_json_file_addresses(page, &rewrite.not_read);
      break;
    case FileKind::script: {
      ScriptFile script = find_script_file_addresses(page);
      rewrite.findings = std::move(script.findings);
      rewrite.not_read = std::move(script.not_read);
      break;
    }
    case FileKind::text:
      rewrite.findings = find_text_file_addresses(page);
      break;
  }
  // Done after the switch, so that it holds for every kind of file.
  if (options.allowed != nullptr && !options.allowed->empty()) leave_allowed(rewrite.findings, *options.allowed);
  return rewrite;
}

void PageRewrite::write(FILE* out) const {
  // A new generator for each call, so that a second write draws what the first drew.
  Random random(seed);
  switch (kind) {
    case FileKind::page:
      write_rewritten_page(page, findings, random, out, bytes);
      return;
    case FileKind::xml:
      write_rewritten_xml_file(page, findings, random, out);
      return;
    case FileKind::json:
    case FileKind::script:
      // Its findings are its strings' (json_string, script_string), or a
      // text file's, which nothing changes.
      write_rewritten_page(page, findings, random, out, ByteEncoding::utf8);
      return;
    case FileKind::text:
      // Written by size, so a NUL byte in the file does not end it early.
      std::fwrite(page.data(), 1, page.size(), out);
      return;
  }
}

std::size_t PageRewrite::write_report(const char* name, FILE* out) const {
  // A file that its syntax could not read is named first, as the reason
  // why its addresses are a text file's.
  if (!not_read.empty()) std::fprintf(out, "%s: %s\n", name, not_read.c_str());
  // The reason counts as a line: a file not read that has one address returns 1 + 1 = 2.
  return (not_read.empty() ? 0 : 1) + write_check_report(name, page, findings, out);
}
