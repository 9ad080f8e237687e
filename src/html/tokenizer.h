// The HTML standard's tokenizer (13.2.5), as far as telling what each byte
// of a page is read as needs it: it cuts a page into stretches (text,
// attribute values, raw text, comments, markup), and gives each tag, run of
// text and comment to the tree builder (tree_builder.h), which says what
// the standard's tree construction would: which state the tokenizer goes
// on in, whether CDATA sections exist, and what it knows of text.
#ifndef VEILMARK_TOKENIZER_H_
#define VEILMARK_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "elements.h"
#include "tree_builder.h"

// What the tokenizer read a stretch of the page as.
enum class ReadAs : std::uint8_t {
  text,  // in the data state: characters for the tree builder
  attribute_value,
  rcdata,
  rawtext,
  script_data,
  plaintext,  // everything after <plaintext>
  comment,    // a bogus one too
  cdata_section,
  doctype,
  markup,  // a tag but its attribute values, or "</>"
};

// Which of a script start tag's attributes says what the script is: its
// first type attribute, else its first language attribute, else none.
enum class ScriptTypeAttribute : std::uint8_t { none, type, language };

// Beside its bounds and what it was read as, a stretch holds what that
// reading calls for: each field below names the stretches it is written
// for, and means nothing in the others.
struct Stretch {
  std::size_t begin, end;
  ReadAs read_as = ReadAs::text;
  // Of script data: which attribute of its start tag says the script's
  // type.
  ScriptTypeAttribute script_type_attribute = ScriptTypeAttribute::none;
  TextFacts text;  // of text: what the tree construction knows there
  // Of RCDATA, raw text, script data and plaintext: the element that holds
  // it.
  Name element = Name::count;
  // Of an attribute value: its attribute's name, as the page spells it.  Of
  // a comment: its data, empty for one that the page's end cuts short.  Of
  // script data: the value of the attribute that script_type_attribute
  // names, references not decoded, empty for one without a value.
  std::size_t detail_begin = 0, detail_end = 0;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view page, const ParserSettings& settings = {}) : page_(page), tree_(settings) {}

  // The next stretch of the page, which stays till the next call; null once
  // the whole page has been given.  The stretches follow each other without
  // gaps and none is empty.
  const Stretch* next() {
    if (pending_next_ == pending_count_ && !read_stretches()) return nullptr;
    return &pending_[pending_next_++];
  }
  const TreeBuilder& tree_builder() const { return tree_; }

 private:
  // The states of the standard's tokenizer, by its names.  The character
  // reference states are left out: a reference never ends on "<", a quote,
  // ">" or white space, so it cannot move a stretch's bounds; references
  // are decoded from a stretch afterwards (references.h).  The DOCTYPE states are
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

  // One function per group of states, named after the standard's
  // sections; each consumes the next character, or a run of them where
  // nothing happens, or switches state to reconsume it.  step() and the
  // groups that hold most bytes are inlined into read_stretches().
  bool read_stretches();
  void step();
  void data_states();
  void tag_open_states(char c);
  void tag_name_state(char c);
  void rcdata_and_rawtext_end_tag_states(char c);
  void script_data_states(char c);
  void script_data_escaped_states(char c);
  void script_data_double_escaped_states(char c);
  void attribute_name_states(char c);
  void attribute_name_state(char c);
  void attribute_value_states(char c);
  void attribute_value_quoted_state(char quote);
  void after_attribute_value_quoted_state(char c);
  void markup_declaration_open_state();
  void comment_start_states(char c);
  void comment_states(char c);
  void doctype_and_cdata_states(char c);

  void cut(std::size_t at, ReadAs next);
  void cut_to_text(std::size_t at);
  void cut_to_comment(std::size_t at);
  void emit_tag(std::size_t after);
  void emit_comment(std::size_t data_begin, std::size_t data_end, std::size_t after);
  void start_tag_opened(bool end_tag);
  void attribute_name_began();
  void attribute_name_done();
  void attribute_value_done(std::size_t end);
  void take_lowered_attribute_names();
  void take_script_type_attribute();
  void end_tag_name(char c, State otherwise);
  std::string_view bytes(std::size_t begin, std::size_t end) const;
  std::size_t find(char c) const;
  std::size_t run_end(unsigned char ends) const;
  void read_name(unsigned char ends);
  std::string_view tag_name() const;
  bool is_appropriate_end_tag() const;

  std::string_view page_;
  TreeBuilder tree_;
  std::size_t pos_ = 0;
  State state_ = State::data;

  // The stretch being read, from mark_ (its begin and end are written as
  // it is cut), and whether it is text of the data state, which the tree
  // builder gets as characters.
  std::size_t mark_ = 0;
  Stretch stretch_;
  bool characters_ = true;

  // Stretches cut but not yet given out, read a few dozen at a time so that
  // the state loop is entered once for them all.  One step cuts at most
  // three: from before a quoted attribute value, the tag up to the value,
  // the value, and the tag's end after it.
  static constexpr int most_cut_by_a_step = 3;
  Stretch pending_[32];
  int pending_count_ = 0;
  int pending_next_ = 0;
  bool finished_ = false;

  // The tag being read.
  std::size_t less_than_ = 0;  // where its "<" is
  bool end_tag_ = false;
  TagToken tag_;
  // Its name and each attribute's are read where they stand in the page,
  // and copied only when they hold upper case, lower-cased: into
  // lowered_tag_name_, and onto the end of lowered_attribute_names_, in
  // the order of the attributes that lowered_attributes_ numbers.  Each
  // attribute goes into tag_ as it is read, its name taken from the page
  // till the tag is emitted.
  std::size_t tag_name_begin_ = 0, tag_name_end_ = 0;
  bool tag_name_lowered_ = false;
  std::string lowered_tag_name_;
  std::size_t name_begin_ = 0, name_end_ = 0;  // of the attribute's name being read
  bool name_has_upper_case_ = false;  // of the name being read
  std::size_t attribute_value_begin_ = 0;
  std::string lowered_attribute_names_;
  std::vector<std::size_t> lowered_attributes_;

  // The element whose end tag ends raw text, RCDATA or script data.
  std::string last_start_tag_;
  std::string temporary_buffer_;
  std::size_t comment_data_begin_ = 0;
  std::size_t doctype_begin_ = 0;
  std::size_t cdata_begin_ = 0;
};

#endif  // VEILMARK_TOKENIZER_H_
