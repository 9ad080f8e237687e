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
  explicit Recorder(std::string_view document) : document_(document) {}

  void start_element(const XmlElement& element) override {
    out += '<';
    out += element.name.qualified;
    if (!element.name.space.empty()) {
      out += " {";
      out += element.name.space;
      out += '}';
    }
    for (const XmlAttribute& attribute : element.attributes) {
      out += ' ';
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
  void end_element() override { out += "</>"; }

  std::string out;

 private:
  // Each decoded byte comes from the value's bytes, in order.
  void check(std::size_t begin, std::size_t end, const DecodedText& value) {
    ASSERT_EQ(value.begin.size(), value.text.size());
    for (std::size_t k = 0; k < value.text.size(); ++k) {
      EXPECT_LE(begin, value.begin[k]) << document_;
      EXPECT_LE(value.end[k], end) << document_;
      if (k > 0) {
        EXPECT_LE(value.begin[k - 1], value.begin[k]) << document_;
      }
    }
  }

  std::string_view document_;
};

std::string read(std::string_view document, XmlProblem* problem) {
  Recorder recorder(document);
  *problem = read_xml(document, recorder);
  return recorder.out;
}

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
    EXPECT_EQ(problem.message(), "") << c.document;
  }
}

TEST(XmlTokenizer, DocumentsNotRead) {
  const struct {
    std::string_view document, message;
  } cases[] = {
      {"", "not well-formed XML: no root element at line 1, column 1"},
      {"text", "not well-formed XML: text before the root element at line 1, column 1"},
      {"<a>", "not well-formed XML: element a not closed at line 1, column 4"},
      {"<a></b>", "not well-formed XML: end tag b where a is open at line 1, column 4"},
      {"<a/><b/>", "not well-formed XML: a second root element at line 1, column 5"},
      {"<a/>\nx", "not well-formed XML: text after the root element at line 2, column 1"},
      {"<a>\n  x < y</a>", "not well-formed XML: a name expected at line 2, column 6"},
      {"<a>x & y</a>", "not well-formed XML: \"&\" that starts no reference at line 1, column 6"},
      {"<a>&#64</a>", "not well-formed XML: a character reference not ended by \";\" at line 1, column 4"},
      {"<a>&#0;</a>",
       "not well-formed XML: a character reference to a character that XML does not allow at line 1, column 4"},
      {"<a>&#99999999999;</a>",
       "not well-formed XML: a character reference to a character that XML does not allow at line 1, column 4"},
      {"<a>]]></a>", "not well-formed XML: \"]]>\" in text at line 1, column 4"},
      {"<a>\x01</a>", "not well-formed XML: character U+0001, which XML does not allow, at line 1, column 4"},
      {"<a>\xC3</a>", "not well-formed XML: bytes that are not UTF-8 at line 1, column 4"},
      {"<a b='<'/>", "not well-formed XML: \"<\" in an attribute value at line 1, column 7"},
      {"<a b='1' b='2'/>", "not well-formed XML: attribute b given twice in the tag at line 1, column 1"},
      {"<a b=1/>", "not well-formed XML: a quoted attribute value expected at line 1, column 6"},
      {"<a b='1'c='2'/>", "not well-formed XML: white space or the tag's end expected at line 1, column 9"},
      {"<a><!-- a -- b --></a>", "not well-formed XML: \"--\" inside a comment at line 1, column 11"},
      {"<a><!-- a ---></a>", "not well-formed XML: \"--\" inside a comment at line 1, column 11"},
      {"<a>&#X40;</a>", "not well-formed XML: a character reference not ended by \";\" at line 1, column 4"},
      {"<a><![CDATA[x</a>", "not well-formed XML: a CDATA section not closed at line 1, column 4"},
      {"<a><?xml version='1.0'?></a>",
       "not well-formed XML: an XML declaration that does not start the document at line 1, column 4"},
      {" <?xml version='1.0'?><a/>",
       "not well-formed XML: an XML declaration that does not start the document at line 1, column 2"},
      {"<p:a/>", "not well-formed XML: namespace prefix p not declared in the tag at line 1, column 1"},
      {"<a p:b='1'/>", "not well-formed XML: namespace prefix p not declared in the tag at line 1, column 1"},
      {"<a:b:c xmlns:a='u'/>", "not well-formed XML: name a:b:c is no qualified name in the tag at line 1, column 1"},
      {"<a/><!DOCTYPE a>", "not well-formed XML: a second root element at line 1, column 5"},
      {"<?xml version='2.0'?><a/>", "not well-formed XML: version 2.0 is no XML 1.x at line 1, column 15"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "XML in ISO-8859-1, not read"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "XML in UTF-16, not read"},
      {"\xFF\xFE<\0a\0/\0>\0", "XML in UTF-16, not read"},
      {"<a>&nbsp;</a>", "entity nbsp not known"},
      {"<!DOCTYPE a SYSTEM 'a.dtd'><a b='&c;'/>", "entity c not known"},
      {"<!DOCTYPE a [<!ENTITY e 'x@y.org'>]><a>&e;</a>", "entity e not known"},
      {"<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.dtd'>]><a/>", "entity p not known"},
      {"<!DOCTYPE a [%p;]><a/>", "entity %p not known"},
  };
  for (const auto& c : cases) {
    XmlProblem problem;
    read(c.document, &problem);
    EXPECT_EQ(problem.message(), c.message) << c.document;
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
  EXPECT_EQ(problem.message(), "");
  EXPECT_NE(events.find("text[x@y.org]"), std::string::npos);
  document.resize(document.size() - 4);
  read(document, &problem);
  EXPECT_EQ(problem.message().substr(0, 42), "not well-formed XML: element a not closed ");
}

}  // namespace
