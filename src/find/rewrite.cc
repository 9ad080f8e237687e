#include "rewrite.h"

#include "core/random.h"
#include "html/encoding.h"

PageRewrite rewrite_page(std::string_view page, const PageOptions& options) {
  PageRewrite rewrite;
  rewrite.page = page;
  rewrite.encoding = page_encoding(page, options.encoding_label).name;
  rewrite.bytes = byte_encoding(rewrite.encoding);
  rewrite.seed = options.seed;
  rewrite.findings = find_page_addresses(page, options.form, rewrite.bytes);
  return rewrite;
}

void PageRewrite::write(FILE* out) const {
  Random random(seed);
  write_rewritten_page(page, findings, random, out, bytes);
}

std::size_t PageRewrite::write_report(const char* name, FILE* out) const {
  return write_check_report(name, page, findings, out);
}
