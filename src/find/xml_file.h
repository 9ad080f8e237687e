// An XML document's addresses (a feed, a sitemap, an XHTML page): in its
// text and attribute values hidden with numeric character references, which
// every XML parser decodes; in the elements whose text is itself HTML (RSS
// description and content:encoded, Atom's type="html" text), that HTML
// rewritten by the page rules and escaped again as it stood; in CDATA
// sections, comments and other markup left and reported.
#ifndef VEILMARK_XML_FILE_H_
#define VEILMARK_XML_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "page.h"

struct XmlFileReading {
  std::vector<Finding> findings;
  // Why the document was not read ("not well-formed XML: ... at line 3,
  // column 7"), its findings then a text file's; empty when it was.
  std::string not_read;
  bool feed = false;  // its root is RSS's rss, Atom's feed or RSS 1.0's rdf:RDF
};

// The document's addresses, the HTML of its HTML elements hidden in the
// form given for text.
XmlFileReading find_xml_file_addresses(std::string_view file, TextForm form);

// Writes the document with every changed finding (of find_xml_file_addresses
// on a document it read) hidden, the filler comments of its HTML drawn from
// random.  Write errors are left on the stream for the caller to see.
void write_rewritten_xml_file(std::string_view file, const std::vector<Finding>& findings, Random& random, FILE* out);

#endif  // VEILMARK_XML_FILE_H_
