/*
 * Drives read_xml over small documents held in tables and compares what it tells, flattened into
 * one string, with the string expected. Recorder builds that string as the reader calls it and
 * checks along the way that each decoded value points back into the bytes it was read from. The
 * helper read() runs one document through a new Recorder and hands back both the events and the
 * problem, which described() turns into text. Two table tests cover documents accepted and
 * refused, and a last test covers nesting a million elements deep.
 */
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// What the reading told, as "<name {space} attr=[value]>", "text[value]",
// "cdata[value]" and "</>", each value's bytes checked against the
// document.
class Recorder : public XmlHandler {
 public:
  // Keeps a view only, so the document has to outlive the recorder; read() sees to that by using
  // both within one call.
  explicit Recorder(std::string_view document) : document_(document) {}

  void start_element(const XmlElement& element) override {
    out += '<';
    out += element.name.qualified;
    // An element in no namespace gets no braces, which is how the tables tell xmlns="" (f in the
    // feed case) from an inherited default (g, shown as {urn:a}).
    if (!element.name.space.empty()) {
      out += " {";
      out += element.name.space;
      out += '}';
    }
    for (const XmlAttribute& attribute : element.attributes) {
      out += ' ';
      // The name goes in as written, without its namespace; the xmlns declarations appear here as
      // attributes too.
      out += attribute.name.qualified;
      out += "=[";
      out += attribute.value.text;
      out += ']';
      check(attribute.begin, attribute.end, attribute.value);
    }
    out += ">";
  }
  void text(const XmlText& text) override {
    out += text.cdata ? "cdata[" : "text[";
    out += text.value.text;
    out += ']';
    check(text.begin, text.end, text.value);
  }
  // The handler is given no name at an end tag, so "<a/>" and "<a></a>" both come out as "<a></>".
  void end_element() override { out += "</>"; }

  std::string out;

 private:
  // Each decoded byte comes from the value's bytes, in order.
  void check(std::size_t begin, std::size_t end, const DecodedText& value) {
    // A mismatch leaves check() at once, so the loop below can't index begin past its end.
    ASSERT_EQ(value.begin.size(), value.text.size());
    for (std::size_t k = 0; k < value.text.size(); ++k) {
      EXPECT_LE(begin, value.begin[k]) << document_;
      EXPECT_LE(value.end[k], end) << document_;
      // Equal begins are let through because one reference can decode to several bytes: "&#xE9;"
      // gives C3 A9, both from the same six bytes.
      if (k > 0) {
        EXPECT_LE(value.begin[k - 1], value.begin[k]) << document_;
      }
    }
  }

  // Used only to name the document in a failed check's message.
  std::string_view document_;
};

// A problem as "<what> at <byte>", "encoding <name>" or "entity <name>".
std::string described(const XmlProblem& problem) {
  switch (problem.refusal) {
    case XmlRefusal::none: return "";
    case XmlRefusal::encoding: return "encoding " + problem.what;
    case XmlRefusal::entity: return "entity " + problem.what;
    case XmlRefusal::not_well_formed: break;
  }
  // For "<a></b>" this gives "end tag b where a is open at 3", 3 being the byte after "<a>".
  // Encoding and entity problems return above without their position.
  return problem.what + " at " + std::to_string(problem.at);
}

// The events are returned even when the document is refused; they are then those told before the
// problem.
std::string read(std::string_view document, XmlProblem* problem) {
  Recorder recorder(document);
  *problem = read_xml(document, recorder);
  return recorder.out;
}

// Recorder doesn't override comment(), so comments leave no event of their own but still split
// text: "x<!---->y" gives "text[x]text[y]".
TEST(XmlTokenizer, WellFormedDocuments) {
  const struct {
    std::string_view document, events;
  } cases[] = {
      {"<a/>", "<a></>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<a>t</a>\n", "<a>text[t]</>"},
      {"\xEF\xBB\xBF<a>b</a>", "<a>text[b]</>"},
      {"<a>x &lt;&gt;&amp;&apos;&quot; &#64;&#x40;</a>", "<a>text[x <>&'\" @@]</>"},
      {"<a>&#128512;&#xE9;</a>", "<a>text[\xF0\x9F\x98\x80\xC3\xA9]</>"},
      {"<a>1\r\n2\r3\n</a>", "<a>text[1\n2\n3\n]</>"},
      {"<a b=\"1\t2\r\n3\n4&#10;5&#9;&lt;\" c='\"'/>", "<a b=[1 2 3 4\n5\t<] c=[\"]></>"},
      {"<a><![CDATA[<p>&amp; ]] ]>\r\n]]></a>", "<a>cdata[<p>&amp; ]] ]>\n]</>"},
      {"<a><!-- c - d --><?pi data ?><?pi?>x<!---->y</a>", "<a>text[x]text[y]</>"},
      {"<!-- before --><?xml-stylesheet href=\"s.xsl\"?><a/><!-- after -->\n<?pi?> ", "<a></>"},
      {"<!DOCTYPE a><a/>", "<a></>"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\"><html/>", "<html></>"},
      {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!ATTLIST a b CDATA \"x>y\"><!-- c --><?p?>]><a/>", "<a></>"},
      {"<a\n  b = 'c' ></a >", "<a b=[c]></>"},
      {"<rss xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><content:encoded/></rss>",
       "<rss xmlns:content=[http://purl.org/rss/1.0/modules/content/]><content:encoded "
       "{http://purl.org/rss/1.0/modules/content/}></></>"},
      {"<feed xmlns=\"urn:a\"><e xmlns=\"\"><f/></e><g/></feed>",
       "<feed {urn:a} xmlns=[urn:a]><e xmlns=[]><f></></><g {urn:a}></></>"},
      {"<p:a xmlns:p='urn:p' p:b='1' xml:lang='en'/>", "<p:a {urn:p} xmlns:p=[urn:p] p:b=[1] xml:lang=[en]></>"},
      {"<\xC3\xA9l\xC3\xA9ment/>", "<\xC3\xA9l\xC3\xA9ment></>"},
  };
  for (const auto& c : cases) {
    XmlProblem problem;
    EXPECT_EQ(read(c.document, &problem), c.events) << c.document;
    // Checked besides the events, since a refusal after the last event would leave them just the
    // same.
    EXPECT_EQ(described(problem), "") << c.document;
  }
}

TEST(XmlTokenizer, DocumentsNotRead) {
  const struct {
    std::string_view document, problem;
  } cases[] = {
      {"", "no root element at 0"},
      {"text", "text before the root element at 0"},
      {"<a>", "element a not closed at 3"},
      {"<a></b>", "end tag b where a is open at 3"},
      {"<a/><b/>", "a second root element at 4"},
      {"<a/>\nx", "text after the root element at 5"},
      {"<a>\n  x < y</a>", "a name expected at 9"},
      {"<a>x & y</a>", "\"&\" that starts no reference at 5"},
      {"<a>&#64</a>", "a character reference not ended by \";\" at 3"},
      {"<a>&#0;</a>", "a character reference to a character that XML does not allow at 3"},
      {"<a>&#99999999999;</a>", "a character reference to a character that XML does not allow at 3"},
      {"<a>]]></a>", "\"]]>\" in text at 3"},
      {"<a>\x01</a>", "character U+0001, which XML does not allow, at 3"},
      {"<a>\xC3</a>", "bytes that are not UTF-8 at 3"},
      {"<a b='<'/>", "\"<\" in an attribute value at 6"},
      {"<a b='1' b='2'/>", "attribute b given twice in the tag at 0"},
      {"<a b=1/>", "a quoted attribute value expected at 5"},
      {"<a b='1'c='2'/>", "white space or the tag's end expected at 8"},
      {"<a><!-- a -- b --></a>", "\"--\" inside a comment at 10"},
      {"<a><!-- a ---></a>", "\"--\" inside a comment at 10"},
      {"<a>&#X40;</a>", "a character reference not ended by \";\" at 3"},
      {"<a><![CDATA[x</a>", "a CDATA section not closed at 3"},
      {"<a><?xml version='1.0'?></a>", "an XML declaration that does not start the document at 3"},
      {" <?xml version='1.0'?><a/>", "an XML declaration that does not start the document at 1"},
      {"<p:a/>", "namespace prefix p not declared in the tag at 0"},
      {"<a p:b='1'/>", "namespace prefix p not declared in the tag at 0"},
      {"<a:b:c xmlns:a='u'/>", "name a:b:c is no qualified name in the tag at 0"},
      {"<a/><!DOCTYPE a>", "a second root element at 4"},
      {"<?xml version='2.0'?><a/>", "version 2.0 is no XML 1.x at 14"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "encoding ISO-8859-1"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "encoding UTF-16"},
      {"\xFF\xFE<\0a\0/\0>\0", "encoding UTF-16"},
      {"<a>&nbsp;</a>", "entity nbsp"},
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a b='&c;'/>", "entity c"},
      {"<!DOCTYPE a [<!ENTITY e 'x@y.org'>]><a>&e;</a>", "entity e"},
      {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.dtd'>]><a/>", "entity p"},
      {"<!DOCTYPE a [%p;]><a/>", "entity %p"},
  };
  for (const auto& c : cases) {
    XmlProblem problem;
    // Only the problem counts here; the events told before it are dropped.
    read(c.document, &problem);
    EXPECT_EQ(described(problem), c.problem) << c.document;
  }
}

// However deep the elements, the reading's own stack stays as it is.
TEST(XmlTokenizer, DeepDocument) {
  constexpr std::size_t depth = 1'000'000;
  std::string document;
  for (std::size_t i = 0; i < depth; ++i) document += "<a>";
  document += "x@y.org";
  for (std::size_t i = 0; i < depth; ++i) document += "</a>";
  XmlProblem problem;
  const std::string events = read(document, &problem);
  EXPECT_EQ(described(problem), "");
  EXPECT_NE(events.find("text[x@y.org]"), std::string::npos);
  // Cuts off the last "</a>", four bytes, so the outermost element stays open. The problem is then
  // expected at the document's end, byte 7,000,003, as "<a>" alone is refused at 3.
  document.resize(document.size() - 4);
  read(document, &problem);
  EXPECT_EQ(described(problem), "element a not closed at " + std::to_string(document.size()));
}

}  // namespace
