#include "sniff.h"

#include <cstdint>
#include <cstring>

#include "core/ascii.h"
#include "find/page.h"
#include "find/file_kind.h"

namespace {

// The MIME Sniffing standard looks no further than this into a resource.
constexpr std::size_t resource_header_length = 1445;

// The standard's binary data bytes: the C0 controls apart from tab, line
// feed, form feed, carriage return and escape.
bool is_binary_data_byte(unsigned char byte) {
  return byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) || (byte >= 0x1C && byte <= 0x1F);
}

// Whether any of the eight bytes is below 0x20: the subtraction sets the
// high bit of the lowest such byte (and borrows on from there), "& ~word"
// leaves out bytes whose own high bit was set, and a word of bytes from
// 0x20 on borrows nowhere.
bool holds_control_byte(const char* eight) {
  std::uint64_t word;
  std::memcpy(&word, eight, sizeof word);
  return ((word - 0x2020202020202020u) & ~word & 0x8080808080808080u) != 0;
}

struct Signature {
  std::string_view pattern;  // '?' stands for any byte
  const char* what;
};

// The signatures of the standard's image, font and archive type pattern
// matching, and of the other files that sit beside the pages of a site:
// a PDF document, for one, can hold no binary data byte in its first 1445.
// BMP's "BM" is left out, as a page's text can start with it; a BMP file
// has binary data bytes right after it.
constexpr Signature signatures[] = {
    {"\x89PNG\r\n\x1A\n", "a PNG image"},
    {"GIF87a", "a GIF image"},
    {"GIF89a", "a GIF image"},
    {"\xFF\xD8\xFF", "a JPEG image"},
    {"RIFF????WEBPVP", "a WebP image"},
    {std::string_view("\0\0\1\0", 4), "an icon"},
    {std::string_view("\0\0\2\0", 4), "a cursor"},
    {std::string_view("\0\0\0?ftypavif", 12), "an AVIF image"},
    {"wOFF", "a WOFF font"},
    {"wOF2", "a WOFF2 font"},
    {"OTTO", "an OpenType font"},
    {std::string_view("\0\1\0\0", 4), "a TrueType font"},
    {"ttcf", "a font collection"},
    {"PK\x03\x04", "a ZIP archive"},
    {std::string_view("Rar \x1A\x07\0", 7), "a RAR archive"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive"},
    {"\x1F\x8B\x08", "a gzip file"},
    {"%PDF-", "a PDF document"},
    {"%!PS-Adobe-", "a PostScript document"},
    {std::string_view("\0asm", 4), "a WebAssembly module"},
};

bool matches(std::string_view content, std::string_view pattern) {
  if (content.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != content[i]) return false;
  }
  return true;
}

// The names of what a site keeps beside its pages.
constexpr std::string_view other_extensions[] = {
    ".js",   ".mjs",  ".cjs",  ".css", ".json", ".txt",   ".md",  ".xml",  ".svg", ".map", ".png",
    ".jpg",  ".jpeg", ".gif",  ".webp", ".avif", ".ico",  ".bmp", ".tif",  ".tiff", ".woff", ".woff2",
    ".ttf",  ".otf",  ".eot",  ".pdf", ".zip",  ".gz",   ".br",  ".zst",  ".tar", ".tgz", ".wasm",
};

// The names of the files that veilmark-page reads by a syntax of their own,
// or as text that it can only report.
struct Named {
  std::string_view extension;
  FileKind kind;
};

constexpr Named named_kinds[] = {
    {".xml", FileKind::xml},       {".rss", FileKind::xml},         {".atom", FileKind::xml},
    {".xhtml", FileKind::xml},     {".json", FileKind::json},       {".webmanifest", FileKind::json},
    {".jsonld", FileKind::json},   {".map", FileKind::json},        {".js", FileKind::script},
    {".mjs", FileKind::script},    {".cjs", FileKind::script},      {".txt", FileKind::text},
    {".md", FileKind::text},       {".markdown", FileKind::text},   {".rst", FileKind::text},
    {".csv", FileKind::text},      {".tsv", FileKind::text},        {".css", FileKind::text},
    {".adoc", FileKind::text},     {".org", FileKind::text},        {".ics", FileKind::text},
    {".vcf", FileKind::text},      {".yaml", FileKind::text},       {".yml", FileKind::text},
    {".toml", FileKind::text},
};

// Why content that its name says is text is none: an image's signature, or
// a binary data byte.
std::string why_not_text(std::string_view content) {
  for (const Signature& signature : signatures) {
    if (matches(content, signature.pattern)) return signature.what;
  }
  const std::string_view header = content.substr(0, resource_header_length);
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Eight bytes at a time past those with no control character at all,
    // which most of a page's are.
    if (i % 8 == 0 && i + 8 <= header.size() && !holds_control_byte(header.data() + i)) {
      i += 7;
      continue;
    }
    if (is_binary_data_byte(static_cast<unsigned char>(header[i]))) {
      return "binary data at byte " + std::to_string(i + 1);
    }
  }
  return "";
}

}  // namespace

std::string why_not_html(std::string_view path, std::string_view content) {
  const std::size_t name = path.find_last_of("/\\") + 1;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot > name) {
    const std::string_view extension = path.substr(dot);
    for (std::string_view other : other_extensions) {
      if (equals_ignoring_case(extension, other)) return "its name ends in " + std::string(other);
    }
  }
  return why_not_text(content);
}

std::optional<FileKind> kind_by_name(std::string_view path) {
  const std::size_t name = path.find_last_of("/\\") + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot <= name) return FileKind::page;
  const std::string_view extension = path.substr(dot);
  for (const Named& named : named_kinds) {
    if (equals_ignoring_case(extension, named.extension)) return named.kind;
  }
  for (std::string_view other : other_extensions) {
    if (equals_ignoring_case(extension, other)) return std::nullopt;
  }
  return FileKind::page;
}

const char* kind_noun(FileKind kind) {
  switch (kind) {
    case FileKind::page: return "an HTML page";
    case FileKind::xml: return "an XML document";
    case FileKind::json: return "a JSON file";
    case FileKind::script: return "a script";
    case FileKind::text: return "a text file";
  }
  return "a file";
}

std::string why_refused(std::string_view name, std::string_view page, FileKind* kind) {
  *kind = FileKind::page;
  if (const char* encoding = wide_encoding(page)) return std::string(encoding) + " page, left as it is";
  if (name == "-") return "";
  const std::optional<FileKind> by_name = kind_by_name(name);
  if (by_name.has_value()) *kind = *by_name;
  const std::string why_not = *kind == FileKind::page ? why_not_html(name, page) : why_not_text(page);
  return why_not.empty() ? "" : std::string("not ") + kind_noun(*kind) + " (" + why_not + ")";
}
