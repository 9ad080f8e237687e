#include "xml_file.h"

#include <algorithm>

#include "addresses.h"
#include "core/ascii.h"
#include "core/reference.h"
#include "core/utf8.h"
#include "ranges.h"
#include "text_file.h"
#include "values.h"
#include "xml/tokenizer.h"

namespace {

constexpr std::string_view atom_namespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view content_namespace = "http://purl.org/rss/1.0/modules/content/";
constexpr std::string_view rss_1_namespace = "http://purl.org/rss/1.0/";
constexpr std::string_view rdf_namespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// A run of an HTML element's text: escaped text, or a CDATA section.
struct FieldPiece {
  bool cdata;
  PageRange bytes;
  DecodedText value;
};

struct OpenElement {
  bool html;  // its text is HTML, so far as it has no elements in it
  std::vector<FieldPiece> pieces;
};

// The document's values in order, as the finding and the writing both take
// them: each attribute value, each run of text, and where an element's text
// is HTML, that HTML whole, its pieces' values one after the other.  An
// element of that kind that holds an element after all has its text taken
// as text.
class XmlValues : public XmlHandler {
 public:
  bool feed = false;

 protected:
  explicit XmlValues(std::string_view file) : file_(file) {}
  ~XmlValues() = default;

  virtual void value(Place place, PageRange bytes, const DecodedText& value) = 0;
  virtual void html(const std::vector<FieldPiece>& pieces, const DecodedText& html) = 0;

  std::string_view file_;

 private:
  void start_element(const XmlElement& element) override;
  void text(const XmlText& text) override;
  void end_element() override;
  bool holds_html(const XmlElement& element) const;
  void take_as_text(OpenElement& element);

  bool root_read_ = false;
  bool rss_ = false;  // the root is RSS 2.0's rss, whose description is HTML
  std::vector<OpenElement> open_;
};

// RSS's description (2.0's, of no namespace, and 1.0's) and content:encoded
// hold HTML; Atom's text constructs do when their type says "html" (and
// with "xhtml" they hold elements, which are XML like any other).
bool XmlValues::holds_html(const XmlElement& element) const {
  const XmlName& name = element.name;
  if (name.space == content_namespace) return name.local == "encoded";
  if (name.local == "description") return (rss_ && name.space.empty()) || name.space == rss_1_namespace;
  if (name.space != atom_namespace) return false;
  const XmlAttribute* type = element.attribute("type");
  return type != nullptr && type->value.text == "html" &&
         (name.local == "content" || name.local == "summary" || name.local == "title" || name.local == "subtitle" ||
          name.local == "rights");
}

void XmlValues::take_as_text(OpenElement& element) {
  for (const FieldPiece& piece : element.pieces) {
    value(piece.cdata ? Place::cdata_section : Place::xml_text, piece.bytes, piece.value);
  }
  element.pieces.clear();
  element.html = false;
}

void XmlValues::start_element(const XmlElement& element) {
  if (!root_read_) {
    root_read_ = true;
    const XmlName& name = element.name;
    rss_ = name.qualified == "rss";
    feed = rss_ || (name.local == "feed" && name.space == atom_namespace) ||
           (name.local == "RDF" && name.space == rdf_namespace);
  }
  if (!open_.empty() && open_.back().html) take_as_text(open_.back());
  for (const XmlAttribute& attribute : element.attributes) {
    value(Place::xml_attribute, {attribute.begin, attribute.end}, attribute.value);
  }
  open_.push_back({holds_html(element), {}});
}

void XmlValues::text(const XmlText& text) {
  OpenElement& element = open_.back();
  if (element.html) {
    element.pieces.push_back({text.cdata, {text.begin, text.end}, text.value});
  } else {
    value(text.cdata ? Place::cdata_section : Place::xml_text, {text.begin, text.end}, text.value);
  }
}

void XmlValues::end_element() {
  const OpenElement& element = open_.back();
  if (element.html && !element.pieces.empty()) {
    DecodedText whole;
    for (const FieldPiece& piece : element.pieces) {
      whole.text += piece.value.text;
      whole.begin.insert(whole.begin.end(), piece.value.begin.begin(), piece.value.begin.end());
      whole.end.insert(whole.end.end(), piece.value.end.begin(), piece.value.end.end());
    }
    html(element.pieces, whole);
  }
  open_.pop_back();
}

// Whether writing each character of the span as its decimal reference
// would change it: unless it is those references already.
bool references_change(std::string_view span) {
  for (std::size_t at = 0; at < span.size();) {
    if (span.substr(at, 2) != "&#" || at + 2 >= span.size() || span[at + 2] == '0') return true;
    std::size_t end = at + 2;
    while (end < span.size() && is_ascii_digit(span[end])) ++end;
    if (end == at + 2 || end == span.size() || span[end] != ';') return true;
    at = end + 1;
  }
  return false;
}

bool never_changes(std::string_view) {
  return false;
}

// Whether bytes can hold an address at all: an "@", or a reference that may
// stand for one.
bool may_hold_address(std::string_view bytes) {
  return bytes.find_first_of("@&") != std::string_view::npos;
}

class Finder : public XmlValues {
 public:
  Finder(std::string_view file, TextForm form) : XmlValues(file), form_(form) {}

  // Those of a regular expression over the whole file that no value's
  // finding overlaps (in comments, processing instructions, names, the
  // DOCTYPE), left and reported; a finding they overlap is plain.  In an
  // element's HTML, its reading has found what the expression finds, but
  // between <!--email_off--> and <!--/email_off-->, which stays as it is.
  void add_markup_matches();

  std::vector<Finding> findings;

 private:
  void value(Place place, PageRange bytes, const DecodedText& value) override;
  void html(const std::vector<FieldPiece>& pieces, const DecodedText& html) override;
  void comment(std::size_t begin, std::size_t end) override { comments_.push_back({begin, end}); }
  void mailto_link(PageRange bytes, const DecodedText& value, std::size_t link);

  TextForm form_;
  std::vector<PageRange> comments_;
  std::vector<PageRange> html_;  // the pieces of the elements whose text is HTML
};

// Where the addresses of a mailto: link start (after its "mailto:"), or
// npos if the value is none.
std::size_t mailto_link_start(const DecodedText& value) {
  const std::string_view text = value.text;
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (!starts_with_ignoring_case(text.substr(at), "mailto:") || at + 7 >= text.size()) return std::string_view::npos;
  return value.begin[at + 7];
}

void Finder::value(Place place, PageRange bytes, const DecodedText& value) {
  if (!may_hold_address(bytes_of(file_, bytes))) return;
  if (place == Place::cdata_section) {
    find_value_addresses(file_, bytes, value, place, never_changes, findings);
    return;
  }
  if (place == Place::xml_attribute) {
    if (const std::size_t link = mailto_link_start(value); link != std::string_view::npos) {
      mailto_link(bytes, value, link);
      return;
    }
  }
  find_value_addresses(file_, bytes, value, place, references_change, findings);
}

// A mailto: link is hidden whole after its "mailto:", query and all, as a
// page's is: the first address's finding covers it all, and each further
// one is reported within it.
void Finder::mailto_link(PageRange bytes, const DecodedText& value, std::size_t link) {
  const std::size_t first = findings.size();
  find_value_addresses(file_, bytes, value, Place::xml_attribute, references_change, findings);
  if (findings.size() == first) return;
  Finding& whole = findings[first];
  whole.begin = std::min(whole.begin, link);
  whole.end = bytes.end;
  whole.changed = references_change(bytes_of(file_, {whole.begin, whole.end}));
  for (std::size_t i = first + 1; i < findings.size(); ++i) {
    whole.plain = whole.plain || findings[i].plain;
    findings[i].changed = false;
  }
}

// The index of the piece that holds the file's byte at.
std::size_t piece_of(const std::vector<FieldPiece>& pieces, std::size_t at) {
  std::size_t i = 0;
  while (i + 1 < pieces.size() && pieces[i].bytes.end <= at) ++i;
  return i;
}

// The HTML's findings, at the bytes of the XML they were decoded from.  One
// that spans two pieces (a CDATA section and the text after it) cannot be
// written again as either stood, and is left and reported.
void Finder::html(const std::vector<FieldPiece>& pieces, const DecodedText& html) {
  for (const FieldPiece& piece : pieces) html_.push_back(piece.bytes);
  if (!may_hold_address(html.text)) return;
  for (Finding finding : find_page_addresses(html.text, form_)) {
    const std::size_t last = finding.end - 1;
    finding.begin = html.begin[finding.begin];
    finding.end = html.end[last];
    if (piece_of(pieces, finding.begin) != piece_of(pieces, finding.end - 1)) {
      finding.changed = false;
      finding.plain = true;
    }
    findings.push_back(std::move(finding));
  }
}

// Whether one of the ranges, which run in order, holds the byte at.
bool holds(const std::vector<PageRange>& ranges, std::size_t at) {
  const auto range = std::upper_bound(ranges.begin(), ranges.end(), at,
                                      [](std::size_t offset, const PageRange& range) { return offset < range.end; });
  return range != ranges.end() && range->begin <= at;
}

void Finder::add_markup_matches() {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
  const std::size_t values = findings.size();
  std::size_t from = 0;
  for (const Match& match : find_addresses(file_)) {
    while (from < values && findings[from].end <= match.begin) ++from;
    bool overlapped = false;
    for (std::size_t i = from; i < values && findings[i].begin < match.end; ++i) {
      if (findings[i].end > match.begin) {
        findings[i].plain = true;
        overlapped = true;
      }
    }
    if (!overlapped && !holds(html_, match.begin)) {
      findings.push_back({match.begin, match.end, std::string(bytes_of(file_, page_range(match))),
                          holds(comments_, match.begin) ? Place::comment : Place::tag, true, false});
    }
  }
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.begin < b.begin; });
}

// How an element's escaped HTML writes the characters that XML text cannot
// hold as they are: as its first "&", "<" and ">" stood ("&amp;" or
// "&#38;"; ">" may stand as it is), or the usual entities where it has none.
struct Escapes {
  std::string_view amp = "&amp;", lt = "&lt;", gt = "&gt;";
  bool amp_seen = false, lt_seen = false, gt_seen = false;

  void see(char c, std::string_view bytes) {
    if (c == '&' && !amp_seen && bytes.size() > 1) {
      amp = bytes;
      amp_seen = true;
    } else if (c == '<' && !lt_seen && bytes.size() > 1) {
      lt = bytes;
      lt_seen = true;
    } else if (c == '>' && !gt_seen) {
      gt = bytes;
      gt_seen = true;
    }
  }

  void escape(std::string_view html, std::string& out) const {
    for (char c : html) {
      if (c == '&') {
        out += amp;
      } else if (c == '<') {
        out += lt;
      } else if (c == '>') {
        out += gt;
      } else if (c == '\r') {
        out += "&#13;";  // a CR as it stands would be read as a line feed
      } else {
        out += c;
      }
    }
  }
};

Escapes escapes_of(std::string_view file, const std::vector<FieldPiece>& pieces) {
  Escapes escapes;
  for (const FieldPiece& piece : pieces) {
    if (piece.cdata) continue;
    const DecodedText& value = piece.value;
    for (std::size_t k = 0; k < value.text.size(); ++k) {
      escapes.see(value.text[k], file.substr(value.begin[k], value.end[k] - value.begin[k]));
    }
  }
  return escapes;
}

// The characters decoded from the file's bytes [bytes), which are whole
// references and characters.
std::string_view characters_from(const DecodedText& value, PageRange bytes) {
  const auto first = std::lower_bound(value.begin.begin(), value.begin.end(), bytes.begin);
  const auto last = std::lower_bound(first, value.begin.end(), bytes.end);
  return std::string_view(value.text).substr(static_cast<std::size_t>(first - value.begin.begin()),
                                             static_cast<std::size_t>(last - first));
}

class Writer : public XmlValues {
 public:
  Writer(std::string_view file, const std::vector<Finding>& findings, Random& random, FILE* out)
      : XmlValues(file), random_(random), out_(out) {
    for (const Finding& finding : findings) {
      if (finding.changed) changed_.push_back(&finding);
    }
  }

  // The rest of the file after the last value written.
  void finish() { copy(file_.substr(written_)); }

 private:
  void value(Place place, PageRange bytes, const DecodedText& value) override;
  void html(const std::vector<FieldPiece>& pieces, const DecodedText& html) override;
  void copy(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out_); }
  // The changed finding that starts before end, if the next does.
  const Finding* next_before(std::size_t end) const {
    return next_ < changed_.size() && changed_[next_]->begin < end ? changed_[next_] : nullptr;
  }

  Random& random_;
  FILE* out_;
  std::vector<const Finding*> changed_;
  std::size_t next_ = 0;
  std::size_t written_ = 0;
};

void Writer::value(Place, PageRange bytes, const DecodedText& value) {
  while (const Finding* finding = next_before(bytes.end)) {
    ++next_;
    copy(file_.substr(written_, finding->begin - written_));
    const std::string_view characters = characters_from(value, {finding->begin, finding->end});
    for (std::size_t k = 0; k < characters.size();) {
      const Utf8Character character = utf8_at(characters, k);
      k += character.length;
      write_character_reference(character.code_point, out_);
    }
    written_ = finding->end;
  }
}

// Each piece with a changed finding written again: the HTML that the finding
// covers rewritten by the page rules, escaped as the piece's text was, or
// in a CDATA section as it is, where a "]]>" that the rewrite would make
// (it makes none today) is split across two sections.
void Writer::html(const std::vector<FieldPiece>& pieces, const DecodedText& html) {
  const Escapes escapes = escapes_of(file_, pieces);
  for (const FieldPiece& piece : pieces) {
    if (next_before(piece.bytes.end) == nullptr) continue;
    std::string content;
    std::size_t at = piece.bytes.begin;
    while (const Finding* finding = next_before(piece.bytes.end)) {
      ++next_;
      content += file_.substr(at, finding->begin - at);
      const std::string_view span = characters_from(html, {finding->begin, finding->end});
      Finding whole = *finding;
      whole.begin = 0;
      whole.end = span.size();
      std::string rewritten;
      write_rewritten_page(span, {whole}, random_, rewritten);
      if (piece.cdata) {
        content += rewritten;
      } else {
        escapes.escape(rewritten, content);
      }
      at = finding->end;
    }
    content += file_.substr(at, piece.bytes.end - at);
    if (piece.cdata) {
      for (std::size_t end = content.find("]]>"); end != std::string::npos; end = content.find("]]>", end + 15)) {
        content.replace(end, 3, "]]]]><![CDATA[>");
      }
    }
    copy(file_.substr(written_, piece.bytes.begin - written_));
    copy(content);
    written_ = piece.bytes.end;
  }
}

// "not well-formed XML: <what> at line L, column C", "XML in <encoding>,
// not read" or "entity <name> not known".
std::string not_read(std::string_view file, const XmlProblem& problem) {
  switch (problem.refusal) {
    case XmlRefusal::encoding: return "XML in " + problem.what + ", not read";
    case XmlRefusal::entity: return "entity " + problem.what + " not known";
    case XmlRefusal::none:
    case XmlRefusal::not_well_formed: break;
  }
  const LineColumn at = LineCounter(file).at(problem.at);
  return "not well-formed XML: " + problem.what + " at line " + std::to_string(at.line) + ", column " +
         std::to_string(at.column);
}

}  // namespace

XmlFileReading find_xml_file_addresses(std::string_view file, TextForm form) {
  XmlFileReading reading;
  Finder finder(file, form);
  if (const XmlProblem problem = read_xml(file, finder); problem.refusal != XmlRefusal::none) {
    reading.not_read = not_read(file, problem);
    reading.findings = find_text_file_addresses(file);
    return reading;
  }
  finder.add_markup_matches();
  reading.findings = std::move(finder.findings);
  reading.feed = finder.feed;
  return reading;
}

// The document is read again, as the findings were found in it, so that
// each value's decoded text is at hand where it is written.
void write_rewritten_xml_file(std::string_view file, const std::vector<Finding>& findings, Random& random, FILE* out) {
  Writer writer(file, findings, random, out);
  if (rewrite_changes(findings)) read_xml(file, writer);
  writer.finish();
}
