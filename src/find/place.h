// Where in a page a piece of it stands, as the HTML parser reads it.
#ifndef VEILMARK_PLACE_H_
#define VEILMARK_PLACE_H_

// Where in a page an address stands.  Raw-text and RCDATA elements are
// named by their element.
enum class Place {
  text,           // ordinary text
  foreign_text,   // text that gets references alone, printed as "text": in
                  // svg or MathML, anywhere inside math (MathML renders
                  // each text node on its own) or astro-island (whose
                  // hydration compares text nodes)
  attribute,      // an attribute value
  mailto_link,    // an attribute value that starts with "mailto:"
  title,          // RCDATA
  textarea,       // RCDATA
  script,         // script data, or a script element in foreign content
  style,          // raw text, or a style element in foreign content
  xmp,            // raw text
  iframe,         // raw text
  noembed,        // raw text
  noframes,       // raw text
  noscript,       // raw text
  plaintext,      // everything after <plaintext>
  frameset,       // text after a frameset, which the parser drops but for
                  // white space (and html5lib with the white space after it)
  comment,
  cdata_section,  // foreign content only
  doctype,
  tag,            // a tag's name, an attribute's name, or other markup
  // In the files of a site other than pages (file_kind.h), and in the
  // scripts of a page that are such files' syntax.
  json_string,    // a JSON string, in a JSON file or a script of a JSON type
  script_string,  // a script's string literal or template text
  xml_text,       // an XML document's character data
  xml_attribute,  // an XML attribute value
  text_file,      // a file that no rewrite can change: a text file, or a
                  // file that is not what its name says
};

// Where two readings of a page (readings.h) put the same bytes in places
// of their own: the browsers' place and another reading's, for --check to
// name both.  "<head><noscript><noframes>x</noscript> a@b.co" has a@b.co
// in text, and with scripting off in noframes' raw text.
struct PlacesApart {
  Place browsers = Place::text, other = Place::text;
  unsigned char reading = 0;  // 0 where they agree; else reading_words's
  // Where both have the same place: whether the other reading has it
  // between the email_off markers, and the browsers' not, or the reverse.
  bool other_email_off = false;
  // Noscript's raw text that a script which reinserts it (div.innerHTML =
  // noscript.textContent) reads otherwise than the reading with scripting
  // off may (readings.cc).
  bool reinserted_apart = false;
};

#endif  // VEILMARK_PLACE_H_
