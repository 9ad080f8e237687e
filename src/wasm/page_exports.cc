// The page module's calls for the npm package's API: a page's bytes go in
// through linear memory, and its rewrite or its check report comes back in
// a result (result.h).  Nothing here reads or writes a file.  Out of memory
// is a status, never output cut short: where the C++ library aborts instead
// (an allocation inside the page module), the module traps, and the host
// takes a new instance.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/keyed_seed.h"
#include "find/media_type.h"
#include "find/rewrite.h"
#include "html/encoding.h"
#include "page_calls.h"
#include "program/site.h"
#include "program/options.h"
#include "program/sniff.h"
#include "result.h"

namespace {

// UTF-16 and UTF-32 pages are refused, in veilmark-page's words.
Result* refused(std::string_view page) {
  return text_result(utf16_page, why_refused_page(page));
}

}  // namespace

extern "C" {

// The page rewritten as veilmark-page writes it with the seed, read as the
// kind that kind_word names (null for a page); with references_only in
// flags, as with --references-only; the addresses that settings_of_lines
// reads from allowed (null for none) left as they are; a page that
// declares no encoding read in the one that encoding_label names, as with
// --encoding (null or empty for none).  The count is 1 if the page changed.
__attribute__((export_name("veilmark_rewrite"))) Result* veilmark_rewrite(const char* page, std::uint32_t size,
                                                                         std::uint32_t seed, std::uint32_t flags,
                                                                         const char* kind_word, const char* allowed,
                                                                         const char* encoding_label) {
  const std::string_view text(page, size);
  PageOptions options = page_options(flags, seed);
  const Settings settings = settings_of_lines(allowed);
  options.allowed = &settings.allowed;
  if (!kind_of_word(kind_word, &options.kind)) return text_result(trouble, unknown_kind(kind_word));
  options.encoding_label = encoding_label == nullptr ? "" : encoding_label;
  if (!options.encoding_label.empty() && encoding_for_label(options.encoding_label).empty())
    return text_result(unknown_encoding, unknown_encoding_error(options.encoding_label));
  if (wide_encoding(text) != nullptr) return refused(text);
  const PageRewrite rewrite = rewrite_page(text, options);
  return written_result([&](FILE* out) {
    rewrite.write(out);
    return rewrite.rewrites() ? 1u : 0u;
  });
}

// What veilmark-page --check prints for the page under the name, read as
// the kind that kind_word names (null for a page); the count is its lines.
// With plain_only, only the addresses that stand in plain form: in a page
// that is rewritten already, those that could not be hidden.  The allowed
// addresses are not reported.
__attribute__((export_name("veilmark_check"))) Result* veilmark_check(const char* page, std::uint32_t size,
                                                                     const char* name, std::uint32_t plain_only,
                                                                     const char* kind_word, const char* allowed) {
  const std::string_view text(page, size);
  PageOptions options;
  const Settings settings = settings_of_lines(allowed);
  options.allowed = &settings.allowed;
  if (!kind_of_word(kind_word, &options.kind)) return text_result(trouble, unknown_kind(kind_word));
  if (wide_encoding(text) != nullptr) return refused(text);
  PageRewrite rewrite = rewrite_page(text, options);
  if (plain_only != 0) keep_plain(rewrite.findings);
  return written_result([&](FILE* out) { return static_cast<std::uint32_t>(rewrite.write_report(name, out)); });
}

// What the walk of a site reads the file under the name as: its kind's
// word as the data, empty for a file that the walk leaves unread.
__attribute__((export_name("veilmark_site_kind"))) Result* veilmark_site_kind(const char* name) {
  const std::optional<FileKind> kind = site_kind(name);
  return text_result(ok, kind.has_value() ? kind_word(*kind) : "");
}

// Whether a pattern of the settings (settings_of_lines) matches the
// file's path: the count is 1 if one does.
__attribute__((export_name("veilmark_excluded"))) Result* veilmark_excluded(const char* path, const char* settings) {
  const Settings read = settings_of_lines(settings);
  const bool excluded = std::any_of(read.excludes.begin(), read.excludes.end(),
                                    [path](const Glob& glob) { return glob.matches(path); });
  return text_result(ok, "", excluded ? 1 : 0);
}

// What a response of the Content-Type value is read as: its kind's word as
// the data, empty for one that is passed on as it is.
__attribute__((export_name("veilmark_media_kind"))) Result* veilmark_media_kind(const char* content_type) {
  const std::optional<FileKind> kind = kind_of_media_type(content_type);
  return text_result(ok, kind.has_value() ? kind_word(*kind) : "");
}

// The charset parameter of the Content-Type value, as the data (empty for
// none): the encoding, for veilmark_rewrite, of a page served with it.
__attribute__((export_name("veilmark_media_charset"))) Result* veilmark_media_charset(const char* content_type) {
  return text_result(ok, charset_of_media_type(content_type));
}

// The seed of the page at the URL under the site's key, as the count: the
// one that the web servers' modules take for the same key and URL.
__attribute__((export_name("veilmark_keyed_seed"))) Result* veilmark_keyed_seed(const char* key, std::uint32_t key_size,
                                                                               const char* url, std::uint32_t url_size) {
  return text_result(ok, "", keyed_seed(std::string_view(key, key_size), std::string_view(url, url_size)));
}

}  // extern "C"
