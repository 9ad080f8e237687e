// The kinds of file that a site publishes and veilmark-page reads, each by
// its own syntax.
#ifndef VEILMARK_FILE_KIND_H_
#define VEILMARK_FILE_KIND_H_

enum class FileKind {
  page,    // HTML
  xml,     // an XML document: a feed, a sitemap, XHTML
  json,    // a JSON document: data, a web app manifest, JSON-LD
  script,  // JavaScript, classic or module
  text,    // any other text, whose addresses no rewrite can hide
};

#endif  // VEILMARK_FILE_KIND_H_
