#include "tokenizer.h"

#include <algorithm>
#include <cstdio>

#include "characters.h"
#include "core/ascii.h"
#include "core/utf8.h"

const XmlAttribute* XmlElement::attribute(std::string_view local) const {
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name.space.empty() && attribute.name.local == local) return &attribute;
  }
  return nullptr;
}

namespace {

constexpr std::string_view xml_namespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view xmlns_namespace = "http://www.w3.org/2000/xmlns/";

// A prefix bound by an xmlns attribute, for as long as its element is open.
struct Binding {
  std::string_view prefix;  // empty for the default namespace
  std::string space;
};

struct OpenElement {
  std::string_view name;
  std::size_t bindings;  // how many were bound before its start tag
};

class XmlTokenizer {
 public:
  XmlTokenizer(std::string_view document, XmlHandler& handler) : doc_(document), handler_(handler) {}

  XmlProblem document();

 private:
  // The productions, each reading from at_ and saying whether it matched
  // without a problem; where one fails, problem_ says why.
  bool prolog();
  bool XMLDecl();
  bool Misc(bool* matched);
  bool doctypedecl();
  bool intSubset();
  bool ExternalID();
  bool element();
  bool content_item();
  bool STag();
  bool ETag();
  bool Attribute(XmlElement& element);
  bool AttValue(XmlAttribute& attribute);
  bool CharData_and_References();
  bool Reference();
  bool CDSect();
  bool Comment();
  bool PI();
  bool Name(std::string_view* name);
  bool Eq();
  bool quoted(std::string_view* value);
  bool S();

  // A character that the document holds, as Char allows it; false (and the
  // problem) where its bytes are no UTF-8 or no Char.
  bool character(std::size_t at, Utf8Character* character);
  bool chars_until(std::string_view end, std::string_view production);
  bool resolve(XmlElement& element);
  bool unique_attributes(const XmlElement& element);
  void append_character(char32_t c, std::size_t from, std::size_t to);
  bool text_character();

  bool starts(std::string_view text) const { return doc_.substr(at_, text.size()) == text; }
  bool fail(std::string what, std::size_t at) {
    problem_.refusal = XmlRefusal::not_well_formed;
    problem_.what = std::move(what);
    place(at);
    return false;
  }
  bool fail(std::string what) { return fail(std::move(what), at_); }
  bool refuse(XmlRefusal refusal, std::string what, std::size_t at) {
    problem_.refusal = refusal;
    problem_.what = std::move(what);
    place(at);
    return false;
  }
  void place(std::size_t at) { problem_.at = at; }

  std::string_view doc_;
  XmlHandler& handler_;
  std::size_t at_ = 0;
  XmlProblem problem_;
  std::vector<OpenElement> open_;
  std::vector<Binding> bindings_;
  DecodedText value_;  // the value being decoded
};

bool XmlTokenizer::character(std::size_t at, Utf8Character* c) {
  if (at >= doc_.size()) return fail("the document ends too early", at);
  *c = utf8_at(doc_, at);
  if (c->length == 0) return fail("bytes that are not UTF-8", at);
  if (!is_xml_char(c->code_point)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c->code_point));
    return fail(std::string("character ") + hex + ", which XML does not allow,", at);
  }
  return true;
}

bool XmlTokenizer::S() {
  const std::size_t start = at_;
  while (at_ < doc_.size() && is_xml_space(static_cast<unsigned char>(doc_[at_]))) ++at_;
  return at_ > start;
}

bool XmlTokenizer::Name(std::string_view* name) {
  const std::size_t start = at_;
  Utf8Character c;
  if (at_ >= doc_.size()) return fail("a name expected");
  c = utf8_at(doc_, at_);
  if (c.length == 0 || !is_name_start_char(c.code_point)) return fail("a name expected");
  at_ += c.length;
  while (at_ < doc_.size()) {
    c = utf8_at(doc_, at_);
    if (c.length == 0 || !is_name_char(c.code_point)) break;
    at_ += c.length;
  }
  *name = doc_.substr(start, at_ - start);
  return true;
}

bool XmlTokenizer::Eq() {
  S();
  if (!starts("=")) return fail("\"=\" expected");
  ++at_;
  S();
  return true;
}

// A quoted literal whose characters are only checked to be Chars (a
// VersionNum, a SystemLiteral): its value between the quotes.
bool XmlTokenizer::quoted(std::string_view* value) {
  if (!starts("\"") && !starts("'")) return fail("a quoted value expected");
  const char quote = doc_[at_++];
  const std::size_t start = at_;
  Utf8Character c;
  while (at_ < doc_.size() && doc_[at_] != quote) {
    if (!character(at_, &c)) return false;
    at_ += c.length;
  }
  if (at_ >= doc_.size()) return fail("a value not closed", start - 1);
  *value = doc_.substr(start, at_ - start);
  ++at_;
  return true;
}

// Checks every character up to the next end, and moves past it.
bool XmlTokenizer::chars_until(std::string_view end, std::string_view production) {
  const std::size_t start = at_;
  const std::size_t found = doc_.find(end, at_);
  if (found == std::string_view::npos) return fail(std::string(production) + " not closed", start);
  Utf8Character c;
  while (at_ < found) {
    if (!character(at_, &c)) return false;
    at_ += c.length;
  }
  at_ = found + end.size();
  return true;
}

// document ::= prolog element Misc*
XmlProblem XmlTokenizer::document() {
  if (doc_.substr(0, 2) == "\xFE\xFF" || doc_.substr(0, 2) == "\xFF\xFE") {
    refuse(XmlRefusal::encoding, "UTF-16", 0);
    return problem_;
  }
  if (doc_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  if (!prolog()) return problem_;
  if (!starts("<")) {
    fail(at_ >= doc_.size() ? "no root element" : "text before the root element");
    return problem_;
  }
  if (!element()) return problem_;
  for (bool matched = true; matched;) {
    if (!Misc(&matched)) return problem_;
  }
  if (at_ < doc_.size()) fail(starts("<") ? "a second root element" : "text after the root element");
  return problem_;
}

// prolog ::= XMLDecl? Misc* (doctypedecl Misc*)?
bool XmlTokenizer::prolog() {
  if (starts("<?xml") && at_ + 5 < doc_.size() && is_xml_space(static_cast<unsigned char>(doc_[at_ + 5]))) {
    if (!XMLDecl()) return false;
  }
  bool doctype = false;
  for (bool matched = true; matched;) {
    if (!Misc(&matched)) return false;
    if (!matched && !doctype && starts("<!DOCTYPE")) {
      if (!doctypedecl()) return false;
      doctype = matched = true;
    }
  }
  return true;
}

// XMLDecl ::= '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
bool XmlTokenizer::XMLDecl() {
  at_ += 5;
  S();
  std::string_view name, value;
  if (!starts("version")) return fail("the XML declaration's version expected");
  at_ += 7;
  if (!Eq()) return false;
  const std::size_t version_at = at_;
  if (!quoted(&value)) return false;
  if (value.size() < 3 || value.substr(0, 2) != "1." ||
      !std::all_of(value.begin() + 2, value.end(), [](char c) { return is_ascii_digit(c); })) {
    return fail("version " + std::string(value) + " is no XML 1.x", version_at);
  }
  for (const bool space = S(); !starts("?>"); ) {
    if (!space) return fail("\"?>\" expected to end the XML declaration");
    const std::size_t name_at = at_;
    if (!Name(&name) || !Eq()) return false;
    const std::size_t value_at = at_;
    if (!quoted(&value)) return false;
    if (name == "encoding") {
      if (value.empty() || !is_ascii_alpha(value[0])) return fail("the encoding's name is none", value_at);
      if (!equals_ignoring_case(value, "utf-8")) return refuse(XmlRefusal::encoding, std::string(value), value_at);
    } else if (name == "standalone") {
      if (value != "yes" && value != "no") return fail("standalone is neither yes nor no", value_at);
    } else {
      return fail("the XML declaration does not take " + std::string(name), name_at);
    }
    if (!S()) break;
  }
  if (!starts("?>")) return fail("\"?>\" expected to end the XML declaration");
  at_ += 2;
  return true;
}

// Misc ::= Comment | PI | S; matched says whether one was there.
bool XmlTokenizer::Misc(bool* matched) {
  *matched = true;
  if (starts("<!--")) return Comment();
  if (starts("<?")) return PI();
  *matched = S();
  return true;
}

// doctypedecl ::= '<!DOCTYPE' S Name (S ExternalID)? S? ('[' intSubset ']' S?)? '>'
bool XmlTokenizer::doctypedecl() {
  at_ += 9;
  std::string_view name;
  if (!S()) return fail("white space expected after <!DOCTYPE");
  if (!Name(&name)) return false;
  if (S() && (starts("SYSTEM") || starts("PUBLIC"))) {
    if (!ExternalID()) return false;
    S();
  }
  if (starts("[")) {
    ++at_;
    if (!intSubset()) return false;
    ++at_;
    S();
  }
  if (!starts(">")) return fail("\">\" expected to end the DOCTYPE");
  ++at_;
  return true;
}

// ExternalID ::= 'SYSTEM' S SystemLiteral | 'PUBLIC' S PubidLiteral S SystemLiteral
bool XmlTokenizer::ExternalID() {
  const bool is_public = starts("PUBLIC");
  at_ += 6;
  std::string_view literal;
  if (!S()) return fail("white space expected");
  if (!quoted(&literal)) return false;
  if (is_public) {
    if (!S()) return fail("white space expected");
    if (!quoted(&literal)) return false;
  }
  return true;
}

// intSubset ::= (markupdecl | DeclSep)*, read up to its "]".  An entity
// declared there, or a parameter entity's reference (which could declare
// any), would give references a meaning that this reading does not know;
// element, attribute-list and notation declarations are passed over, their
// quoted literals whole.
bool XmlTokenizer::intSubset() {
  while (true) {
    S();
    if (at_ >= doc_.size()) return fail("the DOCTYPE's internal subset not closed");
    if (starts("]")) return true;
    if (starts("<!--")) {
      if (!Comment()) return false;
    } else if (starts("<?")) {
      if (!PI()) return false;
    } else if (starts("%")) {
      const std::size_t reference_at = at_++;
      std::string_view name;
      if (!Name(&name)) return false;
      // The reference as written, "%" and its name: one view of the page,
      // where GCC 12 warns of an overlap inside "%" + std::string.
      return refuse(XmlRefusal::entity, std::string(doc_.substr(reference_at, at_ - reference_at)), reference_at);
    } else if (starts("<!ENTITY")) {
      const std::size_t declaration_at = at_;
      at_ += 8;
      S();
      if (starts("%")) {
        ++at_;
        S();
      }
      std::string_view name;
      if (!Name(&name)) return false;
      return refuse(XmlRefusal::entity, std::string(name), declaration_at);
    } else if (starts("<!ELEMENT") || starts("<!ATTLIST") || starts("<!NOTATION")) {
      while (at_ < doc_.size() && doc_[at_] != '>') {
        std::string_view literal;
        if (doc_[at_] == '"' || doc_[at_] == '\'') {
          if (!quoted(&literal)) return false;
        } else {
          Utf8Character c;
          if (!character(at_, &c)) return false;
          at_ += c.length;
        }
      }
      if (at_ >= doc_.size()) return fail("a declaration not closed");
      ++at_;
    } else {
      return fail("a markup declaration expected in the DOCTYPE");
    }
  }
}

// element ::= EmptyElemTag | STag content ETag, where
// content ::= CharData? ((element | Reference | CDSect | PI | Comment) CharData?)*
// The open elements are a stack in memory, not a recursion.
bool XmlTokenizer::element() {
  if (!STag()) return false;
  while (!open_.empty()) {
    if (at_ >= doc_.size()) return fail("element " + std::string(open_.back().name) + " not closed");
    if (!content_item()) return false;
  }
  return true;
}

bool XmlTokenizer::content_item() {
  if (starts("</")) return ETag();
  if (starts("<!--")) return Comment();
  if (starts("<![CDATA[")) return CDSect();
  if (starts("<?")) return PI();
  if (starts("<")) return STag();
  return CharData_and_References();
}

// STag ::= '<' Name (S Attribute)* S? '>'; EmptyElemTag ::= ... '/>'
bool XmlTokenizer::STag() {
  const std::size_t tag_at = at_++;
  XmlElement element;
  std::string_view name;
  if (!Name(&name)) return false;
  element.name.qualified = name;
  const std::size_t bindings = bindings_.size();
  while (true) {
    const bool space = S();
    if (starts(">") || starts("/>")) break;
    if (!space) return fail("white space or the tag's end expected");
    if (!Attribute(element)) return false;
  }
  const bool empty = starts("/>");
  at_ += empty ? 2 : 1;
  if (!unique_attributes(element)) {
    place(tag_at);
    return false;
  }
  if (!resolve(element)) {
    problem_.what += " in the tag";
    place(tag_at);
    return false;
  }
  handler_.start_element(element);
  if (empty) {
    handler_.end_element();
    bindings_.resize(bindings);
  } else {
    open_.push_back({name, bindings});
  }
  return true;
}

// Attribute ::= Name Eq AttValue, and xmlns attributes bound.
bool XmlTokenizer::Attribute(XmlElement& element) {
  const std::size_t name_at = at_;
  XmlAttribute attribute;
  if (!Name(&attribute.name.qualified) || !Eq() || !AttValue(attribute)) return false;
  const std::string_view qualified = attribute.name.qualified;
  if (qualified == "xmlns" || qualified.substr(0, 6) == "xmlns:") {
    const std::string_view prefix = qualified == "xmlns" ? "" : qualified.substr(6);
    if (prefix == "xmlns" || (!prefix.empty() && attribute.value.text.empty())) {
      return fail("namespace declaration " + std::string(qualified) + " not allowed", name_at);
    }
    bindings_.push_back({prefix, attribute.value.text});
  }
  element.attributes.push_back(std::move(attribute));
  return true;
}

// A name split at its colon, its prefix bound; false for a name that
// Namespaces in XML does not allow (two colons, an empty part) or a prefix
// not bound.
bool split_name(XmlName& name, bool is_attribute, const std::vector<Binding>& bindings, std::string* problem) {
  const std::size_t colon = name.qualified.find(':');
  if (colon != std::string_view::npos) {
    name.prefix = name.qualified.substr(0, colon);
    name.local = name.qualified.substr(colon + 1);
    if (name.prefix.empty() || name.local.empty() || name.local.find(':') != std::string_view::npos) {
      *problem = "name " + std::string(name.qualified) + " is no qualified name";
      return false;
    }
  } else {
    name.local = name.qualified;
  }
  if (is_attribute && name.prefix.empty()) return true;
  if (name.prefix == "xml") {
    name.space = xml_namespace;
    return true;
  }
  if (name.prefix == "xmlns") {
    name.space = xmlns_namespace;
    return true;
  }
  for (auto binding = bindings.rbegin(); binding != bindings.rend(); ++binding) {
    if (binding->prefix == name.prefix) {
      name.space = binding->space;
      return true;
    }
  }
  if (name.prefix.empty()) return true;
  *problem = "namespace prefix " + std::string(name.prefix) + " not declared";
  return false;
}

// Each attribute's name once: sorted, so that a tag of many attributes
// takes no time that grows with their square.
bool XmlTokenizer::unique_attributes(const XmlElement& element) {
  std::vector<std::string_view> names;
  for (const XmlAttribute& attribute : element.attributes) names.push_back(attribute.name.qualified);
  std::sort(names.begin(), names.end());
  const auto twice = std::adjacent_find(names.begin(), names.end());
  if (twice == names.end()) return true;
  problem_.refusal = XmlRefusal::not_well_formed;
  problem_.what = "attribute " + std::string(*twice) + " given twice in the tag";
  return false;
}

bool XmlTokenizer::resolve(XmlElement& element) {
  problem_.refusal = XmlRefusal::not_well_formed;
  if (!split_name(element.name, false, bindings_, &problem_.what)) return false;
  for (XmlAttribute& attribute : element.attributes) {
    if (attribute.name.qualified == "xmlns") {
      attribute.name.local = "xmlns";
      attribute.name.space = xmlns_namespace;
    } else if (!split_name(attribute.name, true, bindings_, &problem_.what)) {
      return false;
    }
  }
  problem_.refusal = XmlRefusal::none;
  return true;
}

void XmlTokenizer::append_character(char32_t c, std::size_t from, std::size_t to) {
  char utf8[4];
  value_.append({utf8, encode_utf8(c, utf8)}, from, to);
}

// AttValue ::= '"' ([^<&"] | Reference)* '"' | "'" ([^<&'] | Reference)* "'",
// normalised: a literal white space character (CR LF as one) is a space.
bool XmlTokenizer::AttValue(XmlAttribute& attribute) {
  if (!starts("\"") && !starts("'")) return fail("a quoted attribute value expected");
  const char quote = doc_[at_++];
  attribute.begin = at_;
  value_ = DecodedText();
  Utf8Character c;
  while (at_ < doc_.size() && doc_[at_] != quote) {
    if (doc_[at_] == '<') return fail("\"<\" in an attribute value");
    if (doc_[at_] == '&') {
      if (!Reference()) return false;
      continue;
    }
    if (!character(at_, &c)) return false;
    std::size_t length = c.length;
    if (doc_.substr(at_, 2) == "\r\n") length = 2;
    if (is_xml_space(c.code_point)) {
      value_.append(" ", at_, at_ + length);
    } else {
      value_.append(doc_.substr(at_, length), at_, at_ + length);
    }
    at_ += length;
  }
  if (at_ >= doc_.size()) return fail("an attribute value not closed", attribute.begin - 1);
  attribute.end = at_++;
  attribute.value = std::move(value_);
  return true;
}

// Reference ::= EntityRef | CharRef, its value appended to value_.
// CharRef ::= '&#' [0-9]+ ';' | '&#x' [0-9a-fA-F]+ ';'; EntityRef ::= '&' Name ';'
bool XmlTokenizer::Reference() {
  const std::size_t start = at_++;
  if (starts("#")) {
    ++at_;
    const bool hex = starts("x");
    if (hex) ++at_;
    const std::size_t digits = at_;
    char32_t value = 0;
    while (at_ < doc_.size() && (hex ? is_ascii_hex_digit(doc_[at_]) : is_ascii_digit(doc_[at_]))) {
      const char d = to_ascii_lower(doc_[at_++]);
      const auto digit = static_cast<char32_t>(is_ascii_digit(d) ? d - '0' : d - 'a' + 10);
      // Past U+10FFFF it stays past, and is no Char.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
    }
    if (at_ == digits || !starts(";")) return fail("a character reference not ended by \";\"", start);
    ++at_;
    if (!is_xml_char(value)) return fail("a character reference to a character that XML does not allow", start);
    append_character(value, start, at_);
    return true;
  }
  std::string_view name;
  if (!Name(&name)) return fail("\"&\" that starts no reference", start);
  if (!starts(";")) return fail("an entity reference not ended by \";\"", start);
  ++at_;
  static constexpr std::pair<std::string_view, char> predefined[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& [entity, c] : predefined) {
    if (name == entity) {
      value_.append({&c, 1}, start, at_);
      return true;
    }
  }
  return refuse(XmlRefusal::entity, std::string(name), start);
}

// One character of text appended to value_, a line end (CR LF, or CR
// alone) as a line feed.
bool XmlTokenizer::text_character() {
  Utf8Character c;
  if (!character(at_, &c)) return false;
  const std::size_t length = starts("\r\n") ? 2 : c.length;
  value_.append(doc_[at_] == '\r' ? "\n" : doc_.substr(at_, length), at_, at_ + length);
  at_ += length;
  return true;
}

// CharData ::= [^<&]* - ([^<&]* ']]>' [^<&]*), with the References between,
// as one run of text, its line ends normalised.
bool XmlTokenizer::CharData_and_References() {
  const std::size_t start = at_;
  value_ = DecodedText();
  while (at_ < doc_.size() && doc_[at_] != '<') {
    if (doc_[at_] == '&') {
      if (!Reference()) return false;
      continue;
    }
    if (starts("]]>")) return fail("\"]]>\" in text");
    if (!text_character()) return false;
  }
  handler_.text({false, start, at_, value_});
  return true;
}

// CDSect ::= '<![CDATA[' CData ']]>'
bool XmlTokenizer::CDSect() {
  at_ += 9;
  const std::size_t start = at_;
  const std::size_t end = doc_.find("]]>", at_);
  if (end == std::string_view::npos) return fail("a CDATA section not closed", start - 9);
  value_ = DecodedText();
  while (at_ < end) {
    if (!text_character()) return false;
  }
  at_ = end + 3;
  handler_.text({true, start, end, value_});
  return true;
}

// Comment ::= '<!--' ((Char - '-') | ('-' (Char - '-')))* '-->'
bool XmlTokenizer::Comment() {
  const std::size_t start = at_;
  at_ += 4;
  const std::size_t dashes = doc_.find("--", at_);
  if (dashes == std::string_view::npos) return fail("a comment not closed", start);
  if (doc_.substr(dashes, 3) != "-->") return fail("\"--\" inside a comment", dashes);
  if (!chars_until("-->", "a comment")) return false;
  handler_.comment(start, at_);
  return true;
}

// PI ::= '<?' PITarget (S (Char* - (Char* '?>' Char*)))? '?>', where the
// PITarget is a Name other than "xml" in any case.
bool XmlTokenizer::PI() {
  const std::size_t start = at_;
  at_ += 2;
  std::string_view target;
  if (!Name(&target)) return false;
  if (equals_ignoring_case(target, "xml")) return fail("an XML declaration that does not start the document", start);
  if (!starts("?>") && !S()) return fail("white space expected after the processing instruction's target");
  return chars_until("?>", "a processing instruction");
}

// ETag ::= '</' Name S? '>', the name that of the element it closes.
bool XmlTokenizer::ETag() {
  const std::size_t start = at_;
  at_ += 2;
  std::string_view name;
  if (!Name(&name)) return false;
  S();
  if (!starts(">")) return fail("\">\" expected to end the end tag");
  ++at_;
  if (name != open_.back().name) {
    return fail("end tag " + std::string(name) + " where " + std::string(open_.back().name) + " is open", start);
  }
  bindings_.resize(open_.back().bindings);
  open_.pop_back();
  handler_.end_element();
  return true;
}

}  // namespace

XmlProblem read_xml(std::string_view document, XmlHandler& handler) {
  return XmlTokenizer(document, handler).document();
}
