// An XML 1.0 document read as the standard's productions read it, with the
// namespaces its prefixes are bound to: its elements, each attribute value
// and each run of text, with their bytes and their values decoded.  A
// document that is not well-formed, or that cannot be read with certainty,
// is refused, and the problem says why and where.
#ifndef VEILMARK_XML_TOKENIZER_H_
#define VEILMARK_XML_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoded_text.h"

struct XmlName {
  std::string_view qualified;  // as written: "content:encoded"
  std::string_view prefix;     // "content", or empty
  std::string_view local;      // "encoded"
  std::string_view space;      // the namespace's name, or empty for none
};

struct XmlAttribute {
  XmlName name;
  std::size_t begin, end;  // the AttValue's bytes between its quotes
  // References decoded and white space normalised: each literal tab, line
  // feed, carriage return (or CR LF) a space; "&#10;" stays a line feed.
  DecodedText value;
};

struct XmlElement {
  XmlName name;
  std::vector<XmlAttribute> attributes;

  // The attribute of no namespace with the local name, or null.
  const XmlAttribute* attribute(std::string_view local) const;
};

// A CDSect's CData, or a run of CharData and References between markup.
struct XmlText {
  bool cdata;
  std::size_t begin, end;  // inside "<![CDATA[" and "]]>" for a CDSect
  // Line ends normalised (CR LF and CR are LF), references decoded.
  const DecodedText& value;
};

// What reading a document tells, in document order.  Text outside the root
// element (white space between Misc) is not told.
class XmlHandler {
 public:
  virtual void start_element(const XmlElement& element) = 0;
  virtual void text(const XmlText& text) = 0;
  virtual void end_element() = 0;
  // A Comment's bytes, "<!--" to "-->"; in the prolog and after the root
  // too.
  virtual void comment(std::size_t /*begin*/, std::size_t /*end*/) {}

 protected:
  ~XmlHandler() = default;
};

enum class XmlRefusal {
  none,
  not_well_formed,  // what says how: "an attribute value not closed"
  encoding,         // what is the encoding's name: only UTF-8 is read
  entity,           // what is the entity's name, whose value is not known
};

struct XmlProblem {
  XmlRefusal refusal = XmlRefusal::none;
  std::string what;
  std::size_t at = 0;  // the byte where it is
};

// Reads the document, telling the handler what it holds, until the end or
// the first problem, which it returns.  The elements' nesting is kept in
// memory of its own, so however deep the document, the stack stays small.
XmlProblem read_xml(std::string_view document, XmlHandler& handler);

#endif  // VEILMARK_XML_TOKENIZER_H_
