// The C library's rewriter: the body gathered whole, then read and
// rewritten as veilmark-page rewrites standard input.  Every C++ exception
// ends at this boundary, as a status or as the body passed through.
#include "veilmark_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/keyed_seed.h"
#include "find/media_type.h"
#include "find/rewrite.h"
#include "html/encoding.h"

namespace {

// A seed of the rewriter's own.  random_device reads the system's source
// (getrandom on Linux); where it cannot, the clock still differs per body.
std::uint32_t drawn_seed() {
  // Both making the device and drawing from it can throw, so both sit inside the try.
  try {
    return std::random_device{}();
  } catch (const std::exception&) {
    // The cast keeps the low 32 bits of the count, the ones that change fastest from one body to
    // the next.
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

// The rewrite's bytes, as the program writes them to a file.
bool write_rewrite(const PageRewrite& rewrite, std::string* out) {
  // open_memstream grows a malloc buffer and settles bytes and size when the stream is flushed or
  // closed, so they are read only after fclose. The buffer is the caller's to free, even after a
  // failed write.
  char* bytes = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&bytes, &size);
  if (stream == nullptr) return false;
  rewrite.write(stream);
  // Asked before fclose, after which the stream may no longer be touched.
  const bool failed = std::ferror(stream) != 0;
  if (std::fclose(stream) != 0 || failed) {
    std::free(bytes);
    return false;
  }
  try {
    out->assign(bytes, size);
  } catch (const std::bad_alloc&) {
    std::free(bytes);
    return false;
  }
  std::free(bytes);
  return true;
}

}  // namespace

// The views handed out point into body or rewritten, and options.allowed points at this object's
// own list, so a page stays at one address until it is freed.
struct veilmark_page {
  PageOptions options;
  std::string encoding_label;
  AllowedAddresses allowed;
  std::size_t max_size = 0;
  std::string body, rewritten;
  bool finished = false;
  const char* why_passed = nullptr;  // null until passed through
  bool changed = false;
  std::size_t hidden = 0, exposed = 0;
  std::string_view waiting;  // what veilmark_page_output gives next

  // Leaves finished alone: a later feed or finish then answers PASSED rather than MISUSE. The text
  // of why is kept by pointer, so it must be a string literal or live as long.
  int pass(const char* why) {
    why_passed = why;
    waiting = body;
    return VEILMARK_PAGE_PASSED;
  }
};

extern "C" {

// Value-initialising zeroes every field, and zero or null is each option's default.
void veilmark_page_options_init(veilmark_page_options* options) {
  *options = veilmark_page_options{};
}

veilmark_page* veilmark_page_new(const veilmark_page_options* options, const char** error) {
  const char* wrong = nullptr;
  FileKind kind = FileKind::page;
  if (!kind_of_word(options->kind, &kind)) wrong = "unknown kind: page, xml, json, script or text";
  const std::string_view label = options->encoding_label == nullptr ? "" : options->encoding_label;
  // An empty label skips the lookup. If the kind is wrong too, this message replaces the first.
  if (!label.empty() && encoding_for_label(label).empty()) wrong = "unknown encoding label";
  if (wrong != nullptr) {
    if (error != nullptr) *error = wrong;
    return nullptr;
  }
  veilmark_page* page = new (std::nothrow) veilmark_page;
  if (page == nullptr) {
    if (error != nullptr) *error = "out of memory";
    return nullptr;
  }
  try {
    page->options.kind = kind;
    page->options.form = options->references_only ? TextForm::references_only : TextForm::filler_after_at_sign;
    page->options.seed = options->fixed_seed ? options->seed : drawn_seed();
    // Copied before the options refer to it, since the caller's string need not outlive this call.
    page->encoding_label = label;
    page->options.encoding_label = page->encoding_label;
    for (std::string_view rest = options->allowed == nullptr ? "" : options->allowed; !rest.empty();) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view line = rest.substr(0, end);
      // Blank lines and others with no at sign are skipped.
      if (line.find('@') != line.npos) page->allowed.add(line);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    page->options.allowed = page->allowed.empty() ? nullptr : &page->allowed;
    page->max_size = options->max_size;
  } catch (const std::bad_alloc&) {
    delete page;
    if (error != nullptr) *error = "out of memory";
    return nullptr;
  }
  return page;
}

int veilmark_page_feed(veilmark_page* page, const void* data, std::size_t size) {
  if (page->finished) return VEILMARK_PAGE_MISUSE;
  if (page->why_passed != nullptr) return VEILMARK_PAGE_PASSED;
  // Subtracting cannot wrap, because body never grows past max_size. With a limit of 10 and 8
  // bytes held, 2 more fit and 3 do not; the refused chunk is not added to body.
  if (page->max_size != 0 && size > page->max_size - page->body.size()) return page->pass("larger than the limit");
  try {
    // A failed append leaves body as it was, so the earlier chunks can still be given back whole.
    page->body.append(static_cast<const char*>(data), size);
  } catch (const std::exception&) {
    return page->pass("out of memory");
  }
  return VEILMARK_PAGE_OK;
}

int veilmark_page_finish(veilmark_page* page) {
  if (page->finished) return VEILMARK_PAGE_MISUSE;
  // Set before the work, so whatever the outcome, no later feed can grow body under the view in
  // waiting.
  page->finished = true;
  // Returns without calling pass again, which would offer bytes that may already have been taken.
  if (page->why_passed != nullptr) return VEILMARK_PAGE_PASSED;
  if (wide_encoding(page->body) != nullptr) return page->pass("in UTF-16 or UTF-32, which is not read");
  try {
    const PageRewrite rewrite = rewrite_page(page->body, page->options);
    for (const Finding& finding : rewrite.findings) {
      if (finding.changed) ++page->hidden;
      else if (finding.plain) ++page->exposed;
    }
    // Nothing to replace still counts as OK: changed stays false and body itself is handed out,
    // uncopied.
    if (!rewrite.rewrites()) {
      page->waiting = page->body;
      return VEILMARK_PAGE_OK;
    }
    if (!write_rewrite(rewrite, &page->rewritten)) return page->pass("out of memory");
  } catch (const std::exception&) {
    page->hidden = page->exposed = 0;
    return page->pass("out of memory");
  }
  // A rewrite is written only where a finding's bytes are replaced by others.
  page->changed = true;
  // The rewrite object is gone by now; its bytes live on in the page's own string.
  page->waiting = page->rewritten;
  return VEILMARK_PAGE_OK;
}

int veilmark_page_pass(veilmark_page* page) {
  if (page->finished) return VEILMARK_PAGE_MISUSE;
  page->finished = true;
  // A body already passed keeps its first reason and is not offered a second time.
  return page->why_passed != nullptr ? VEILMARK_PAGE_PASSED : page->pass("cut short");
}

void veilmark_page_output(veilmark_page* page, const char** data, std::size_t* size) {
  *data = page->waiting.data();
  *size = page->waiting.size();
  // Emptied so that a second call gives size 0.
  page->waiting = {};
}

void veilmark_page_info_of(const veilmark_page* page, veilmark_page_info* info) {
  info->passed = page->why_passed != nullptr;
  info->why = page->why_passed;
  info->changed = page->changed;
  info->hidden = page->hidden;
  info->exposed = page->exposed;
}

// Ends the life of the bytes veilmark_page_output gave; null is allowed.
void veilmark_page_free(veilmark_page* page) { delete page; }

const char* veilmark_page_kind_of_media_type(const char* content_type) {
  try {
    const std::optional<FileKind> kind = kind_of_media_type(content_type);
    return kind.has_value() ? kind_word(*kind) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Both lengths are passed, so neither string needs a terminator.
std::uint32_t veilmark_page_keyed_seed(const char* key, std::size_t key_size, const char* url, std::size_t url_size) {
  return keyed_seed(std::string_view(key, key_size), std::string_view(url, url_size));
}

}  // extern "C"
