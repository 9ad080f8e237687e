// The HTML standard's tokenizer, as far as finding addresses needs it: it
// cuts a page into pieces (text, attribute values, raw text, comments,
// markup) without building tokens, and follows the few facts of tree
// construction that switch its state: the raw-text, RCDATA, script and
// PLAINTEXT elements, and foreign content (svg and math), where CDATA
// sections exist, those elements are ordinary, and some HTML elements break
// back out.
#ifndef VEILMARK_TOKENIZER_H_
#define VEILMARK_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"

struct Piece {
  std::size_t begin, end;
  Place place;
  bool email_off;  // between <!--email_off--> and <!--/email_off-->
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view page) : page_(page) {}

  // The next piece of the page; false once the whole page has been given.
  // The pieces follow each other without gaps and none is empty.
  bool next(Piece& piece);

 private:
  // The states of the standard's tokenizer, by its names.  The character
  // reference states are left out: a reference never ends on "<", a quote,
  // ">" or white space, so it cannot move a piece's bounds; addresses are
  // decoded from a piece afterwards (references.h).  The DOCTYPE states are
  // one: each of them ends the token at the first ">", and nothing inside a
  // doctype matters here.
  enum class State {
    data,
    rcdata,
    rawtext,
    script_data,
    plaintext,
    tag_open,
    end_tag_open,
    tag_name,
    rcdata_less_than_sign,
    rcdata_end_tag_open,
    rcdata_end_tag_name,
    rawtext_less_than_sign,
    rawtext_end_tag_open,
    rawtext_end_tag_name,
    script_data_less_than_sign,
    script_data_end_tag_open,
    script_data_end_tag_name,
    script_data_escape_start,
    script_data_escape_start_dash,
    script_data_escaped,
    script_data_escaped_dash,
    script_data_escaped_dash_dash,
    script_data_escaped_less_than_sign,
    script_data_escaped_end_tag_open,
    script_data_escaped_end_tag_name,
    script_data_double_escape_start,
    script_data_double_escaped,
    script_data_double_escaped_dash,
    script_data_double_escaped_dash_dash,
    script_data_double_escaped_less_than_sign,
    script_data_double_escape_end,
    before_attribute_name,
    attribute_name,
    after_attribute_name,
    before_attribute_value,
    attribute_value_double_quoted,
    attribute_value_single_quoted,
    attribute_value_unquoted,
    after_attribute_value_quoted,
    self_closing_start_tag,
    bogus_comment,
    markup_declaration_open,
    comment_start,
    comment_start_dash,
    comment,
    comment_less_than_sign,
    comment_less_than_sign_bang,
    comment_less_than_sign_bang_dash,
    comment_less_than_sign_bang_dash_dash,
    comment_end_dash,
    comment_end,
    comment_end_bang,
    doctype,
    cdata_section,
    cdata_section_bracket,
    cdata_section_end,
  };

  enum class Namespace { html, svg, mathml };

  // An element open inside foreign content, from the outermost svg or math
  // element on: what decides whether a start tag is read as HTML.
  struct OpenElement {
    std::string name;
    Namespace ns;
    bool html_encoding;  // annotation-xml with encoding="text/html"

    bool is_mathml_text_integration_point() const;
    bool is_html_integration_point() const;
  };

  void step();
  void cut(std::size_t at, Place next);
  void emit_tag(std::size_t after);
  void emit_comment(std::size_t data_begin, std::size_t data_end, std::size_t after);
  void start_tag_opened(bool end_tag);
  void attribute_name_done();
  void attribute_value_done(std::size_t end);
  // What the tree builder does with a tag; each returns the place of the
  // text that follows.
  Place start_tag_emitted();
  Place end_tag_emitted();
  Place switch_to_text(State state, Place place);
  void pop_to_html_or_integration_point();
  void update_text_place();
  void end_tag_name(char c, State otherwise);
  std::size_t find(char c) const;
  std::size_t append_name(std::string& name, bool attribute) const;
  bool is_appropriate_end_tag() const;
  bool in_foreign_content() const;

  std::string_view page_;
  std::size_t pos_ = 0;
  State state_ = State::data;

  // The piece being read.
  std::size_t mark_ = 0;
  Place place_ = Place::text;
  bool email_off_ = false;

  // Pieces cut but not yet given out; one step cuts at most two.
  Piece pending_[2];
  int pending_count_ = 0;
  int pending_next_ = 0;
  bool finished_ = false;

  // The tag being read.
  std::size_t less_than_ = 0;  // where its "<" is
  bool end_tag_ = false;
  bool self_closing_ = false;
  std::string tag_name_;
  std::string attribute_name_;
  std::size_t attribute_value_begin_ = 0;
  bool breaks_out_font_ = false;  // font with color, face or size
  bool html_encoding_ = false;

  // The element whose end tag ends raw text, RCDATA or script data.
  std::string last_start_tag_;
  std::string temporary_buffer_;
  std::size_t comment_data_begin_ = 0;

  std::vector<OpenElement> foreign_;
  // Where text in the data state stands: a script or style element of
  // foreign content holds ordinary text to the tokenizer, which nothing may
  // touch all the same.
  Place text_place_ = Place::text;
};

#endif  // VEILMARK_TOKENIZER_H_
