#include "rewrite.h"

#include "core/random.h"
#include "html/encoding.h"
#include "text_file.h"
#include "xml_file.h"

PageRewrite rewrite_page(std::string_view page, const PageOptions& options) {
  PageRewrite rewrite;
  rewrite.kind = options.kind;
  rewrite.page = page;
  rewrite.seed = options.seed;
  switch (options.kind) {
    case FileKind::page:
      rewrite.encoding = page_encoding(page, options.encoding_label).name;
      rewrite.bytes = byte_encoding(rewrite.encoding);
      rewrite.findings = find_page_addresses(page, options.form, rewrite.bytes);
      break;
    case FileKind::xml: {
      XmlFileReading reading = find_xml_file_addresses(page, options.form);
      rewrite.findings = std::move(reading.findings);
      rewrite.not_read = std::move(reading.not_read);
      rewrite.feed = reading.feed;
      break;
    }
    case FileKind::json:
    case FileKind::script:
    case FileKind::text:
      rewrite.findings = find_text_file_addresses(page);
      break;
  }
  return rewrite;
}

void PageRewrite::write(FILE* out) const {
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
    case FileKind::text:
      std::fwrite(page.data(), 1, page.size(), out);
      return;
  }
}

std::size_t PageRewrite::write_report(const char* name, FILE* out) const {
  return write_check_report(name, page, findings, out);
}
