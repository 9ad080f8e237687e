#include "tokenizer.h"

#include <algorithm>
#include <cstring>

#include "core/ascii.h"

namespace {

// The byte classes of the states that read runs of bytes: for each, the
// bytes that end its run, and which bytes are upper case.  One table, as
// every byte of every name, unquoted value and comment asks.  The data,
// RCDATA, RAWTEXT and script data states and quoted values run to one byte,
// which memchr finds (libc has it vectorised).
enum ByteClass : unsigned char {
  ends_tag_name = 1 << 0,        // white space, "/", ">"
  ends_attribute_name = 1 << 1,  // and "="
  ends_unquoted_value = 1 << 2,  // white space, ">"
  ends_comment_run = 1 << 3,     // "-", "<"
  ends_white_space = 1 << 4,     // every byte but white space
  upper_case = 1 << 5,
};

constexpr unsigned char byte_class(char c) {
  const bool white_space = is_ascii_whitespace(c);
  unsigned char classes = 0;
  if (white_space || c == '/' || c == '>') classes |= ends_tag_name | ends_attribute_name;
  if (c == '=') classes |= ends_attribute_name;
  if (white_space || c == '>') classes |= ends_unquoted_value;
  if (c == '-' || c == '<') classes |= ends_comment_run;
  if (!white_space) classes |= ends_white_space;
  if (c >= 'A' && c <= 'Z') classes |= upper_case;
  return classes;
}

struct ByteTables {
  unsigned char classes[256] = {};
  char lower[256] = {};
  constexpr ByteTables() {
    for (int c = 0; c < 256; ++c) {
      classes[c] = byte_class(static_cast<char>(c));
      lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
  }
};

constexpr ByteTables byte_tables;

void append_lowered(std::string& to, std::string_view name) {
  const std::size_t start = to.size();
  to.resize(start + name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    to[start + i] = byte_tables.lower[static_cast<unsigned char>(name[i])];
  }
}

}  // namespace

// The state loop is read_stretches(), with step() and the states that hold
// most bytes inlined into it whatever the optimiser estimates: an unrelated
// edit once cost 11% when step() stopped being inlined.  GCC and Clang (and
// so the MinGW and wasm builds) take the attribute; other compilers the hint.
#if defined(__GNUC__)
#define VEILMARK_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define VEILMARK_ALWAYS_INLINE inline
#endif

// Reads on until stretches are pending, and while there is room for the
// stretches of another step; false at the end of the page.  Kept out of
// next(), which its callers inline.
[[gnu::noinline]] bool Tokenizer::read_stretches() {
  pending_next_ = pending_count_ = 0;
  const int room = static_cast<int>(std::size(pending_)) - most_cut_by_a_step;
  while (pending_count_ <= room && pos_ < page_.size()) step();
  if (pos_ >= page_.size() && !finished_) {
    finished_ = true;
    cut(page_.size(), stretch_.read_as);
  }
  return pending_count_ > 0;
}

// The page's bytes from begin to end, which the caller knows are in it:
// without substr's test, which the hot states need not pay.
VEILMARK_ALWAYS_INLINE std::string_view Tokenizer::bytes(std::size_t begin, std::size_t end) const {
  return std::string_view(page_.data() + begin, end - begin);
}

// Ends the stretch being read at at; the next one is read as next, and
// what else it holds for that is written after.  Text of the data state
// goes to the tree builder as it ends.
VEILMARK_ALWAYS_INLINE void Tokenizer::cut(std::size_t at, ReadAs next) {
  if (at > mark_) {
    if (characters_) tree_.characters(bytes(mark_, at));
    stretch_.begin = mark_;
    stretch_.end = at;
    pending_[pending_count_++] = stretch_;
    mark_ = at;
  }
  stretch_.read_as = next;
  characters_ = false;
}

// The next stretch is text of the data state, as the tree builder has it
// now.
VEILMARK_ALWAYS_INLINE void Tokenizer::cut_to_text(std::size_t at) {
  cut(at, ReadAs::text);
  stretch_.text = tree_.text_facts();
  characters_ = true;
}

// The next stretch is a comment, whose data is written once it ends.
VEILMARK_ALWAYS_INLINE void Tokenizer::cut_to_comment(std::size_t at) {
  cut(at, ReadAs::comment);
  stretch_.detail_begin = stretch_.detail_end = 0;
}

std::string_view Tokenizer::tag_name() const {
  return tag_name_lowered_ ? std::string_view(lowered_tag_name_) : bytes(tag_name_begin_, tag_name_end_);
}

bool Tokenizer::is_appropriate_end_tag() const {
  return temporary_buffer_ == last_start_tag_;
}

// At the first letter of the tag's name.
VEILMARK_ALWAYS_INLINE void Tokenizer::start_tag_opened(bool end_tag) {
  end_tag_ = end_tag;
  tag_.self_closing = false;
  tag_name_begin_ = tag_name_end_ = pos_;
  tag_name_lowered_ = false;
  name_has_upper_case_ = false;
  lowered_attribute_names_.clear();
  lowered_attributes_.clear();
  tag_.attributes.clear();
}

// At the first byte of an attribute's name, "=" and all.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_name_began() {
  name_begin_ = pos_;
  name_has_upper_case_ = false;
}

// At the byte after the attribute's name.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_name_done() {
  name_end_ = pos_;
  if (end_tag_) return;
  if (name_has_upper_case_) {
    lowered_attributes_.push_back(tag_.attributes.size());
    append_lowered(lowered_attribute_names_, bytes(name_begin_, pos_));
  }
  tag_.attributes.push_back({bytes(name_begin_, pos_), bytes(pos_, pos_)});
}

VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_value_done(std::size_t end) {
  if (end_tag_ || tag_.attributes.empty()) return;
  tag_.attributes.back().value = bytes(attribute_value_begin_, end);
}

// The names of the attributes that held upper case, from where they were
// lowered.  Done once the tag is read, as lowered_attribute_names_ no
// longer grows and moves.
void Tokenizer::take_lowered_attribute_names() {
  std::size_t offset = 0;
  for (const std::size_t index : lowered_attributes_) {
    std::string_view& name = tag_.attributes[index].name;
    name = std::string_view(lowered_attribute_names_.data() + offset, name.size());
    offset += name.size();
  }
}

// The tag goes to the tree builder, which says how what follows is read.
void Tokenizer::emit_tag(std::size_t after) {
  state_ = State::data;
  NextState next;
  if (end_tag_) {
    tree_.end_tag(tag_name());
  } else {
    tag_.name = tag_name();
    if (!lowered_attributes_.empty()) take_lowered_attribute_names();
    next = tree_.start_tag(tag_);
  }
  ReadAs read_as = ReadAs::text;
  switch (next.state) {
    case TokenizerState::data: return cut_to_text(after);
    case TokenizerState::rcdata:
      state_ = State::rcdata;
      read_as = ReadAs::rcdata;
      break;
    case TokenizerState::rawtext:
      state_ = State::rawtext;
      read_as = ReadAs::rawtext;
      break;
    case TokenizerState::script_data:
      state_ = State::script_data;
      read_as = ReadAs::script_data;
      break;
    case TokenizerState::plaintext:
      state_ = State::plaintext;
      read_as = ReadAs::plaintext;
      break;
  }
  last_start_tag_ = tag_name();
  cut(after, read_as);
  stretch_.element = next.element;
  if (read_as == ReadAs::script_data) take_script_type_attribute();
}

// The script data's start tag says what the script is by its first type
// attribute, or by its first language attribute when it has no type: in
// <script language=x type=y> y counts, and x not at all.
void Tokenizer::take_script_type_attribute() {
  const Attribute* language = nullptr;
  const Attribute* chosen = nullptr;
  for (const Attribute& attribute : tag_.attributes) {
    if (attribute.name == "type") {
      chosen = &attribute;
      break;
    }
    if (attribute.name == "language" && language == nullptr) language = &attribute;
  }
  if (chosen == nullptr) chosen = language;
  stretch_.script_type_attribute = chosen == nullptr           ? ScriptTypeAttribute::none
                                   : chosen == language        ? ScriptTypeAttribute::language
                                                               : ScriptTypeAttribute::type;
  const std::size_t value = chosen == nullptr ? 0 : static_cast<std::size_t>(chosen->value.data() - page_.data());
  stretch_.detail_begin = value;
  stretch_.detail_end = chosen == nullptr ? 0 : value + chosen->value.size();
}

void Tokenizer::emit_comment(std::size_t data_begin, std::size_t data_end, std::size_t after) {
  state_ = State::data;
  tree_.comment();
  stretch_.detail_begin = data_begin;
  stretch_.detail_end = data_end;
  cut_to_text(after);
}

// The end of the run of bytes from pos_ that none of the classes ends.
VEILMARK_ALWAYS_INLINE std::size_t Tokenizer::run_end(unsigned char ends) const {
  const unsigned char* const data = reinterpret_cast<const unsigned char*>(page_.data());
  std::size_t end = pos_;
  while (end < page_.size() && !(byte_tables.classes[data[end]] & ends)) ++end;
  return end;
}

// A run of a tag's or an attribute's name, read to its end ("=" ends only
// an attribute's), noting whether it holds upper case.  The name is taken
// from the page once it ends.
VEILMARK_ALWAYS_INLINE void Tokenizer::read_name(unsigned char ends) {
  const unsigned char* const data = reinterpret_cast<const unsigned char*>(page_.data());
  unsigned char seen = 0;
  std::size_t end = pos_;
  for (; end < page_.size(); ++end) {
    const unsigned char classes = byte_tables.classes[data[end]];
    if (classes & ends) break;
    seen |= classes;
  }
  pos_ = end;
  name_has_upper_case_ = name_has_upper_case_ || (seen & upper_case);
}

VEILMARK_ALWAYS_INLINE std::size_t Tokenizer::find(char c) const {
  const void* found = std::memchr(page_.data() + pos_, c, page_.size() - pos_);
  return found == nullptr ? page_.size() : static_cast<const char*>(found) - page_.data();
}

// One step of the state machine, by the group of states it is in.
VEILMARK_ALWAYS_INLINE void Tokenizer::step() {
  const char c = page_[pos_];
  using enum State;
  switch (state_) {
    case data: case rcdata: case rawtext: case script_data: case plaintext: return data_states();
    case tag_open: case end_tag_open: case tag_name: return tag_open_states(c);
    case rcdata_less_than_sign: case rcdata_end_tag_open: case rcdata_end_tag_name: case rawtext_less_than_sign:
    case rawtext_end_tag_open: case rawtext_end_tag_name: return rcdata_and_rawtext_end_tag_states(c);
    case script_data_less_than_sign: case script_data_end_tag_open: case script_data_end_tag_name:
    case script_data_escape_start: case script_data_escape_start_dash: return script_data_states(c);
    case script_data_escaped: case script_data_escaped_dash: case script_data_escaped_dash_dash:
    case script_data_escaped_less_than_sign: case script_data_escaped_end_tag_open:
    case script_data_escaped_end_tag_name: return script_data_escaped_states(c);
    case script_data_double_escape_start: case script_data_double_escaped: case script_data_double_escaped_dash:
    case script_data_double_escaped_dash_dash: case script_data_double_escaped_less_than_sign:
    case script_data_double_escape_end: return script_data_double_escaped_states(c);
    case before_attribute_name: case attribute_name: case after_attribute_name: return attribute_name_states(c);
    case before_attribute_value: case attribute_value_double_quoted: case attribute_value_single_quoted:
    case attribute_value_unquoted: case after_attribute_value_quoted: case self_closing_start_tag:
      return attribute_value_states(c);
    case bogus_comment: case markup_declaration_open: return markup_declaration_open_state();
    case comment_start: case comment_start_dash: case comment_less_than_sign: case comment_less_than_sign_bang:
    case comment_less_than_sign_bang_dash: case comment_less_than_sign_bang_dash_dash:
      return comment_start_states(c);
    case comment: case comment_end_dash: case comment_end: case comment_end_bang: return comment_states(c);
    case doctype: case cdata_section: case cdata_section_bracket: case cdata_section_end:
      return doctype_and_cdata_states(c);
  }
}

// 13.2.5.1 to 13.2.5.5: the data, RCDATA, RAWTEXT, script data and
// PLAINTEXT states run to the next "<".
VEILMARK_ALWAYS_INLINE void Tokenizer::data_states() {
  if (state_ == State::plaintext) {
    pos_ = page_.size();
    return;
  }
  pos_ = find('<');
  if (pos_ == page_.size()) return;
  less_than_ = pos_++;
  state_ = state_ == State::data      ? State::tag_open
           : state_ == State::rcdata  ? State::rcdata_less_than_sign
           : state_ == State::rawtext ? State::rawtext_less_than_sign
                                      : State::script_data_less_than_sign;
}

// The states that follow each other within most tags go on in the same
// step, as far as they can: after its "<", a tag such as <a href="x">
// takes three steps, not nine.  Each is given the byte at pos_, which it
// reads again after a run; at the end of the page, the next step finishes.
#define VEILMARK_NEXT_BYTE_OR_RETURN()  \
  do {                                   \
    if (pos_ == page_.size()) return;    \
    c = page_[pos_];                     \
  } while (false)

// 13.2.5.8, the tag name state: a run of the name, and the byte after it.
VEILMARK_ALWAYS_INLINE void Tokenizer::tag_name_state(char c) {
  if (!(byte_tables.classes[static_cast<unsigned char>(c)] & ends_tag_name)) {
    read_name(ends_tag_name);
    tag_name_end_ = pos_;
    if (name_has_upper_case_) {
      lowered_tag_name_.clear();
      append_lowered(lowered_tag_name_, bytes(tag_name_begin_, tag_name_end_));
      tag_name_lowered_ = true;
    }
    VEILMARK_NEXT_BYTE_OR_RETURN();
  }
  if (is_ascii_whitespace(c)) {
    ++pos_;
    state_ = State::before_attribute_name;
  } else if (c == '/') {
    ++pos_;
    state_ = State::self_closing_start_tag;
  } else if (c == '>') {
    emit_tag(++pos_);
  }
}

// 13.2.5.6 and 13.2.5.7: tag open, end tag open.
VEILMARK_ALWAYS_INLINE void Tokenizer::tag_open_states(char c) {
  switch (state_) {
    case State::tag_open:
      if (c == '!') {
        ++pos_;
        cut_to_comment(less_than_);
        state_ = State::markup_declaration_open;
      } else if (c == '/') {
        ++pos_;
        state_ = State::end_tag_open;
      } else if (is_ascii_alpha(c)) {
        cut(less_than_, ReadAs::markup);
        start_tag_opened(false);
        state_ = State::tag_name;
        tag_name_state(c);
      } else if (c == '?') {
        cut_to_comment(less_than_);
        state_ = State::bogus_comment;
      } else {
        state_ = State::data;  // the "<" is text
      }
      return;
    case State::end_tag_open:
      if (is_ascii_alpha(c)) {
        cut(less_than_, ReadAs::markup);
        start_tag_opened(true);
        state_ = State::tag_name;
        tag_name_state(c);
      } else if (c == '>') {
        // "</>" is dropped: markup all the same, between two stretches of text.
        cut(less_than_, ReadAs::markup);
        ++pos_;
        state_ = State::data;
        cut_to_text(pos_);
      } else {
        cut_to_comment(less_than_);
        state_ = State::bogus_comment;
      }
      return;
    default: return tag_name_state(c);
  }
}

// The RCDATA, RAWTEXT and script data end tag name states: after "</" and
// the name of the element that is open, white space, "/" or ">" make it an
// end tag; anything else leaves it text.
void Tokenizer::end_tag_name(char c, State otherwise) {
  if (is_ascii_alpha(c)) {
    temporary_buffer_ += to_ascii_lower(c);
    ++pos_;
    return;
  }
  if ((is_ascii_whitespace(c) || c == '/' || c == '>') && is_appropriate_end_tag()) {
    cut(less_than_, ReadAs::markup);
    start_tag_opened(true);
    lowered_tag_name_ = temporary_buffer_;
    tag_name_lowered_ = true;
    ++pos_;
    if (c == '>') {
      emit_tag(pos_);
    } else {
      state_ = c == '/' ? State::self_closing_start_tag : State::before_attribute_name;
    }
    return;
  }
  state_ = otherwise;
}

// 13.2.5.9 to 13.2.5.14: RCDATA and RAWTEXT less-than sign, end tag open
// and end tag name.
void Tokenizer::rcdata_and_rawtext_end_tag_states(char c) {
  switch (state_) {
    case State::rcdata_less_than_sign:
    case State::rawtext_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = state_ == State::rcdata_less_than_sign ? State::rcdata_end_tag_open : State::rawtext_end_tag_open;
      } else {
        state_ = state_ == State::rcdata_less_than_sign ? State::rcdata : State::rawtext;
      }
      return;
    case State::rcdata_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::rcdata_end_tag_name : State::rcdata;
      return;
    case State::rawtext_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::rawtext_end_tag_name : State::rawtext;
      return;
    case State::rcdata_end_tag_name: return end_tag_name(c, State::rcdata);
    default: return end_tag_name(c, State::rawtext);
  }
}

// 13.2.5.15 to 13.2.5.19: script data less-than sign, end tag open and
// name, escape start and escape start dash.
void Tokenizer::script_data_states(char c) {
  switch (state_) {
    case State::script_data_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = State::script_data_end_tag_open;
      } else if (c == '!') {
        ++pos_;
        state_ = State::script_data_escape_start;
      } else {
        state_ = State::script_data;
      }
      return;
    case State::script_data_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::script_data_end_tag_name : State::script_data;
      return;
    case State::script_data_end_tag_name: return end_tag_name(c, State::script_data);
    default:  // escape start, escape start dash
      if (c == '-') {
        ++pos_;
        state_ = state_ == State::script_data_escape_start ? State::script_data_escape_start_dash
                                                           : State::script_data_escaped_dash_dash;
      } else {
        state_ = State::script_data;
      }
      return;
  }
}

// 13.2.5.20 to 13.2.5.25: script data escaped, its dashes, less-than sign,
// end tag open and end tag name.
void Tokenizer::script_data_escaped_states(char c) {
  switch (state_) {
    case State::script_data_escaped:
    case State::script_data_escaped_dash:
    case State::script_data_escaped_dash_dash:
      ++pos_;
      if (c == '-') {
        state_ = state_ == State::script_data_escaped ? State::script_data_escaped_dash
                                                      : State::script_data_escaped_dash_dash;
      } else if (c == '<') {
        less_than_ = pos_ - 1;
        state_ = State::script_data_escaped_less_than_sign;
      } else if (c == '>' && state_ == State::script_data_escaped_dash_dash) {
        state_ = State::script_data;
      } else {
        state_ = State::script_data_escaped;
      }
      return;
    case State::script_data_escaped_less_than_sign:
      temporary_buffer_.clear();
      if (c == '/') {
        ++pos_;
        state_ = State::script_data_escaped_end_tag_open;
      } else if (is_ascii_alpha(c)) {
        state_ = State::script_data_double_escape_start;
      } else {
        state_ = State::script_data_escaped;
      }
      return;
    case State::script_data_escaped_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::script_data_escaped_end_tag_name : State::script_data_escaped;
      return;
    default: return end_tag_name(c, State::script_data_escaped);
  }
}

// 13.2.5.26 to 13.2.5.31: script data double escape start, double escaped,
// its dashes and less-than sign, double escape end.
void Tokenizer::script_data_double_escaped_states(char c) {
  switch (state_) {
    case State::script_data_double_escape_start:
    case State::script_data_double_escape_end:
      if (is_ascii_whitespace(c) || c == '/' || c == '>') {
        ++pos_;
        const bool script = temporary_buffer_ == "script";
        if (state_ == State::script_data_double_escape_start) {
          state_ = script ? State::script_data_double_escaped : State::script_data_escaped;
        } else {
          state_ = script ? State::script_data_escaped : State::script_data_double_escaped;
        }
      } else if (is_ascii_alpha(c)) {
        ++pos_;
        temporary_buffer_ += to_ascii_lower(c);
      } else {
        state_ = state_ == State::script_data_double_escape_start ? State::script_data_escaped
                                                                  : State::script_data_double_escaped;
      }
      return;
    case State::script_data_double_escaped_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = State::script_data_double_escape_end;
      } else {
        state_ = State::script_data_double_escaped;
      }
      return;
    default:  // double escaped, its dash and dash dash
      ++pos_;
      if (c == '-') {
        state_ = state_ == State::script_data_double_escaped ? State::script_data_double_escaped_dash
                                                             : State::script_data_double_escaped_dash_dash;
      } else if (c == '<') {
        state_ = State::script_data_double_escaped_less_than_sign;
      } else if (c == '>' && state_ == State::script_data_double_escaped_dash_dash) {
        state_ = State::script_data;
      } else {
        state_ = State::script_data_double_escaped;
      }
      return;
  }
}

// 13.2.5.33, the attribute name state: a run of the name, and the byte
// after it.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_name_state(char c) {
  if (!(byte_tables.classes[static_cast<unsigned char>(c)] & ends_attribute_name)) {
    read_name(ends_attribute_name);
    VEILMARK_NEXT_BYTE_OR_RETURN();
  }
  attribute_name_done();
  if (c == '=') {
    ++pos_;
    state_ = State::before_attribute_value;
  } else {  // white space, "/" or ">"
    state_ = State::after_attribute_name;
  }
}

// 13.2.5.32 to 13.2.5.34: before attribute name, attribute name, after
// attribute name.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_name_states(char c) {
  switch (state_) {
    case State::before_attribute_name:
      if (is_ascii_whitespace(c)) {
        pos_ = run_end(ends_white_space);
        VEILMARK_NEXT_BYTE_OR_RETURN();
      }
      if (c == '/' || c == '>') {
        state_ = State::after_attribute_name;
      } else {
        attribute_name_began();
        state_ = State::attribute_name;
        if (c != '=') return attribute_name_state(c);
        ++pos_;  // a name that begins with "="
        VEILMARK_NEXT_BYTE_OR_RETURN();
        attribute_name_state(c);
      }
      return;
    case State::attribute_name: return attribute_name_state(c);
    default:  // after attribute name
      if (is_ascii_whitespace(c)) {
        ++pos_;
      } else if (c == '/') {
        ++pos_;
        state_ = State::self_closing_start_tag;
      } else if (c == '=') {
        ++pos_;
        state_ = State::before_attribute_value;
      } else if (c == '>') {
        ++pos_;
        emit_tag(pos_);
      } else {
        attribute_name_began();
        state_ = State::attribute_name;
        attribute_name_state(c);
      }
      return;
  }
}

// 13.2.5.36 and 13.2.5.37: a quoted value runs to its quote, and the
// byte after that goes on in 13.2.5.39, the after attribute value (quoted)
// state.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_value_quoted_state(char quote) {
  pos_ = find(quote);
  if (pos_ == page_.size()) return;
  attribute_value_done(pos_);
  cut(pos_++, ReadAs::markup);
  state_ = State::after_attribute_value_quoted;
  char c;
  VEILMARK_NEXT_BYTE_OR_RETURN();
  after_attribute_value_quoted_state(c);
}

#undef VEILMARK_NEXT_BYTE_OR_RETURN

VEILMARK_ALWAYS_INLINE void Tokenizer::after_attribute_value_quoted_state(char c) {
  if (is_ascii_whitespace(c) || c == '/') ++pos_;
  if (c == '>') {
    emit_tag(++pos_);
  } else {
    state_ = c == '/' ? State::self_closing_start_tag : State::before_attribute_name;
  }
}

// 13.2.5.35 to 13.2.5.40: before attribute value, the three kinds of
// value, after a quoted value, and self-closing start tag.
VEILMARK_ALWAYS_INLINE void Tokenizer::attribute_value_states(char c) {
  switch (state_) {
    case State::before_attribute_value:
      if (is_ascii_whitespace(c)) {
        ++pos_;
      } else if (c == '>') {
        emit_tag(++pos_);
      } else {
        if (c == '"' || c == '\'') ++pos_;
        cut(pos_, ReadAs::attribute_value);
        stretch_.detail_begin = name_begin_;
        stretch_.detail_end = name_end_;
        attribute_value_begin_ = pos_;
        state_ = c == '"'    ? State::attribute_value_double_quoted
                 : c == '\'' ? State::attribute_value_single_quoted
                             : State::attribute_value_unquoted;
        if (state_ != State::attribute_value_unquoted) attribute_value_quoted_state(c);
      }
      return;
    case State::attribute_value_double_quoted: return attribute_value_quoted_state('"');
    case State::attribute_value_single_quoted: return attribute_value_quoted_state('\'');
    case State::attribute_value_unquoted:
      if (is_ascii_whitespace(c) || c == '>') {
        attribute_value_done(pos_);
        cut(pos_++, ReadAs::markup);
        if (c == '>') {
          emit_tag(pos_);
        } else {
          state_ = State::before_attribute_name;
        }
      } else {
        pos_ = run_end(ends_unquoted_value);
      }
      return;
    case State::after_attribute_value_quoted: return after_attribute_value_quoted_state(c);
    default:  // self-closing start tag
      if (c == '>') {
        ++pos_;
        tag_.self_closing = true;
        emit_tag(pos_);
      } else {
        state_ = State::before_attribute_name;
      }
      return;
  }
}

// 13.2.5.41 and 13.2.5.42: bogus comment, markup declaration open.
void Tokenizer::markup_declaration_open_state() {
  if (state_ == State::bogus_comment) {
    pos_ = find('>');
    if (pos_ == page_.size()) return;
    ++pos_;
    emit_comment(pos_, pos_, pos_);
    return;
  }
  const std::string_view rest = page_.substr(pos_);
  if (rest.substr(0, 2) == "--") {
    pos_ += 2;
    comment_data_begin_ = pos_;
    state_ = State::comment_start;
  } else if (equals_ignoring_case(rest.substr(0, 7), "doctype")) {
    pos_ += 7;
    doctype_begin_ = pos_;
    stretch_.read_as = ReadAs::doctype;
    state_ = State::doctype;
  } else if (rest.substr(0, 7) == "[CDATA[" && tree_.in_foreign_content()) {
    pos_ += 7;
    cdata_begin_ = pos_;
    stretch_.read_as = ReadAs::cdata_section;
    state_ = State::cdata_section;
  } else {
    state_ = State::bogus_comment;
  }
}

// 13.2.5.43, 13.2.5.44 and 13.2.5.46 to 13.2.5.49: comment start, its
// dash, and the less-than sign states, where "<!--" inside a comment is
// found.
void Tokenizer::comment_start_states(char c) {
  switch (state_) {
    case State::comment_start:
    case State::comment_start_dash:
      if (c == '-') {
        ++pos_;
        state_ = state_ == State::comment_start ? State::comment_start_dash : State::comment_end;
      } else if (c == '>') {
        ++pos_;
        emit_comment(comment_data_begin_, comment_data_begin_, pos_);
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_less_than_sign:
      if (c == '!') {
        ++pos_;
        state_ = State::comment_less_than_sign_bang;
      } else if (c == '<') {
        ++pos_;
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_less_than_sign_bang:
      if (c == '-') ++pos_;
      state_ = c == '-' ? State::comment_less_than_sign_bang_dash : State::comment;
      return;
    case State::comment_less_than_sign_bang_dash:
      if (c == '-') ++pos_;
      state_ = c == '-' ? State::comment_less_than_sign_bang_dash_dash : State::comment_end_dash;
      return;
    default:  // comment less-than sign bang dash dash
      state_ = State::comment_end;
      return;
  }
}

// 13.2.5.45, 13.2.5.50 to 13.2.5.52: comment, comment end dash, comment
// end, comment end bang ("--!>" ends a comment too).
VEILMARK_ALWAYS_INLINE void Tokenizer::comment_states(char c) {
  switch (state_) {
    case State::comment:
      pos_ = run_end(ends_comment_run);
      if (pos_ == page_.size()) return;
      state_ = page_[pos_++] == '-' ? State::comment_end_dash : State::comment_less_than_sign;
      return;
    case State::comment_end_dash:
      if (c == '-') ++pos_;
      state_ = c == '-' ? State::comment_end : State::comment;
      return;
    case State::comment_end:
      if (c == '>') {
        ++pos_;
        emit_comment(comment_data_begin_, pos_ - 3, pos_);
      } else if (c == '!') {
        ++pos_;
        state_ = State::comment_end_bang;
      } else if (c == '-') {
        ++pos_;
      } else {
        state_ = State::comment;
      }
      return;
    default:  // comment end bang
      if (c == '-') {
        ++pos_;
        state_ = State::comment_end_dash;
      } else if (c == '>') {
        ++pos_;
        emit_comment(comment_data_begin_, pos_ - 4, pos_);
      } else {
        state_ = State::comment;
      }
      return;
  }
}

// 13.2.5.53 to 13.2.5.68 in one: each DOCTYPE state ends the token at the
// first ">".  13.2.5.69 to 13.2.5.71: the CDATA section states, whose text
// is characters for the tree builder.
void Tokenizer::doctype_and_cdata_states(char c) {
  switch (state_) {
    case State::doctype: {
      pos_ = find('>');
      if (pos_ == page_.size()) return;
      std::string_view name = strip_ascii_whitespace(page_.substr(doctype_begin_, pos_ - doctype_begin_));
      name = name.substr(0, std::min(name.find_first_of(" \t\n\f\r"), name.size()));
      tree_.doctype(name);
      ++pos_;
      state_ = State::data;
      cut_to_text(pos_);
      return;
    }
    case State::cdata_section:
      pos_ = find(']');
      if (pos_ == page_.size()) return;
      ++pos_;
      state_ = State::cdata_section_bracket;
      return;
    case State::cdata_section_bracket:
      if (c == ']') ++pos_;
      state_ = c == ']' ? State::cdata_section_end : State::cdata_section;
      return;
    default:  // CDATA section end
      if (c == ']') {
        ++pos_;
      } else if (c == '>') {
        tree_.characters(page_.substr(cdata_begin_, pos_ - 2 - cdata_begin_));
        ++pos_;
        state_ = State::data;
        cut_to_text(pos_);
      } else {
        state_ = State::cdata_section;
      }
      return;
  }
}
