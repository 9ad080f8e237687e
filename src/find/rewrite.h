// One page through veilmark-page, the same in the program, the WebAssembly
// module and the fuzz target: its encoding as a browser determines it, its
// addresses, and its rewrite or its --check report.
#ifndef VEILMARK_REWRITE_H_
#define VEILMARK_REWRITE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "allowed.h"
#include "file_kind.h"
#include "html/references.h"
#include "page.h"

struct PageOptions {
  FileKind kind = FileKind::page;
  TextForm form = TextForm::filler_after_at_sign;
  // The encoding of a page that declares none (no byte order mark, no
  // <meta charset>): a label that encoding_for_label knows, or empty for
  // UTF-8.
  std::string_view encoding_label;
  // Of the filler comments: the same seed, the same rewrite.
  std::uint32_t seed = 0;
  // Addresses published on purpose, which stay as they are and have no
  // finding; null for none.
  const AllowedAddresses* allowed = nullptr;
};

// What veilmark-page makes of a page.
struct PageRewrite {
  FileKind kind = FileKind::page;
  std::string_view page;
  // Why a file was not read by its kind's syntax ("not valid JSON: ..."),
  // and its addresses are reported as a text file's; empty when it was.
  std::string not_read;
  // An XML document whose root is a feed's (RSS, Atom, RSS 1.0's RDF), which
  // -v counts apart from other XML.
  bool feed = false;
  std::string_view encoding;  // the page's, as encoding_for_label names it
  // A page whose encoding nothing declared, read as windows-1252 for its
  // bytes that are not UTF-8, which -v says.
  bool not_utf8 = false;
  ByteEncoding bytes = ByteEncoding::utf8;
  std::uint32_t seed = 0;
  std::vector<Finding> findings;

  // Whether the rewrite changes anything at all.
  bool changed() const { return rewrite_changes(findings); }
  // Whether the file is written anew: its syntax read it, and the rewrite
  // changes it.  One that its syntax could not read is left as it is.
  bool rewrites() const { return not_read.empty() && changed(); }
  // An encoding whose bytes beyond ASCII are left as they are: only
  // addresses of ASCII alone are found.
  bool encoding_not_read() const { return bytes == ByteEncoding::unread; }
  // The page with every changed finding hidden, its filler comments drawn
  // from the seed: the same bytes each time.  Write errors are left on the
  // stream for the caller to see.
  void write(FILE* out) const;
  // The --check report under the name, "NAME: REASON" first for a file
  // not read by its syntax; returns how many lines it wrote.
  std::size_t write_report(const char* name, FILE* out) const;
};

// The page (which must outlive the result) read with the options, as a
// file of their kind.  UTF-16 and UTF-32 pages are refused before this
// (wide_encoding).
PageRewrite rewrite_page(std::string_view page, const PageOptions& options);

#endif  // VEILMARK_REWRITE_H_
