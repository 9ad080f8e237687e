// The element names that the HTML standard's tree construction names in
// its rules, interned, and the categories it sorts elements into.
#ifndef VEILMARK_ELEMENTS_H_
#define VEILMARK_ELEMENTS_H_

#include <cstdint>
#include <string_view>

enum class Namespace : std::uint8_t { html, svg, mathml };

#define VEILMARK_ELEMENT_NAMES(X)                                                                           \
  X(a, "a") X(address, "address") X(annotation_xml, "annotation-xml") X(applet, "applet") X(area, "area")   \
  X(article, "article") X(aside, "aside") X(b, "b") X(base, "base")                                         \
  X(basefont, "basefont") X(bgsound, "bgsound") X(big, "big") X(blockquote, "blockquote") X(body, "body")   \
  X(br, "br") X(button, "button") X(caption, "caption") X(center, "center") X(code, "code") X(col, "col")   \
  X(colgroup, "colgroup") X(dd, "dd") X(desc, "desc") X(details, "details") X(dialog, "dialog")             \
  X(dir, "dir") X(div, "div") X(dl, "dl") X(dt, "dt") X(em, "em") X(embed, "embed")                         \
  X(fieldset, "fieldset") X(figcaption, "figcaption") X(figure, "figure") X(font, "font")                   \
  X(footer, "footer") X(foreignobject, "foreignobject") X(form, "form") X(frame, "frame")                   \
  X(frameset, "frameset") X(h1, "h1") X(h2, "h2") X(h3, "h3") X(h4, "h4") X(h5, "h5") X(h6, "h6")           \
  X(head, "head") X(header, "header") X(hgroup, "hgroup") X(hr, "hr") X(html, "html") X(i, "i")             \
  X(iframe, "iframe") X(image, "image") X(img, "img") X(input, "input") X(keygen, "keygen") X(li, "li")     \
  X(link, "link") X(listing, "listing") X(main, "main") X(malignmark, "malignmark") X(marquee, "marquee")   \
  X(math, "math") X(menu, "menu") X(meta, "meta") X(mglyph, "mglyph") X(mi, "mi") X(mn, "mn") X(mo, "mo")  \
  X(ms, "ms") X(mtext, "mtext") X(nav, "nav") X(nobr, "nobr") X(noembed, "noembed")                         \
  X(noframes, "noframes") X(noscript, "noscript") X(object, "object") X(ol, "ol") X(optgroup, "optgroup")   \
  X(option, "option") X(p, "p") X(param, "param") X(plaintext, "plaintext") X(pre, "pre") X(rb, "rb")       \
  X(rp, "rp") X(rt, "rt") X(rtc, "rtc") X(ruby, "ruby") X(s, "s") X(script, "script") X(search, "search")  \
  X(section, "section") X(select, "select") X(small, "small") X(source, "source") X(span, "span")           \
  X(strike, "strike") X(strong, "strong") X(style, "style") X(sub, "sub") X(summary, "summary")             \
  X(sup, "sup") X(svg, "svg") X(table, "table") X(tbody, "tbody") X(td, "td") X(template_, "template")      \
  X(textarea, "textarea") X(tfoot, "tfoot") X(th, "th") X(thead, "thead") X(title, "title") X(tr, "tr")     \
  X(track, "track") X(tt, "tt") X(u, "u") X(ul, "ul") X(var, "var") X(wbr, "wbr") X(xmp, "xmp")

// A lower-case element name.  The names the rules care about have their own
// value; any other name gets a number from count on, given by the tree
// builder that meets it (NameTable).
enum class Name : std::uint32_t {
#define VEILMARK_ELEMENT_ENUM(id, text) id,
  VEILMARK_ELEMENT_NAMES(VEILMARK_ELEMENT_ENUM)
#undef VEILMARK_ELEMENT_ENUM
  count,
};

// The name's value, or Name::count if the rules do not name it.
Name known_name(std::string_view lower_name);
// A known name's text: "annotation-xml" for Name::annotation_xml.
std::string_view name_text(Name name);

// The standard's categories and scopes (13.2.4.2 "The stack of open
// elements"), as bits: which lists of the stack an element stands on.
enum Category : std::uint16_t {
  any_element = 1 << 0,
  html_element = 1 << 1,
  special = 1 << 2,
  special_but_address_div_p = 1 << 3,  // what stops the li, dd and dt loops
  scope_boundary = 1 << 4,             // "has an element in scope"
  // The list item and button scopes are the scope's boundaries and ol and
  // ul, or button: OpenElements finds them by those names, and no element
  // has these bits.
  list_item_scope_boundary = 1 << 5,
  button_scope_boundary = 1 << 6,
  table_scope_boundary = 1 << 7,
  select_scope_boundary = 1 << 8,    // every element but option and optgroup
  resets_insertion_mode = 1 << 9,    // "reset the insertion mode appropriately" stops at it
};
constexpr int category_count = 10;

// The categories of an element (name a Name or a NameTable number).
// select_resets says whether select takes part in resetting the insertion
// mode, as it did before 2025; without it, select bounds the scopes.
std::uint16_t categories_of(Name name, Namespace ns, bool select_resets);

bool is_formatting_element(Name name);
bool is_mathml_text_integration_point(Name name, Namespace ns);
// svg's foreignObject, desc and title (annotation-xml depends on its encoding).
bool is_svg_html_integration_point(Name name, Namespace ns);
// The HTML elements that break out of foreign content when they start in it
// (font only with color, face or size).
bool breaks_out_of_foreign_content(Name name);
// Those that "generate implied end tags" closes.
bool has_implied_end_tag(Name name);
bool has_implied_end_tag_thoroughly(Name name);

#endif  // VEILMARK_ELEMENTS_H_
